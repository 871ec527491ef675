#include "platform/text/replacing_file_writer.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <set>

#include "pexa/error.hpp"
#include "platform/text/number_format.hpp"
#include "support/temp_dir.hpp"

namespace pexa::text {
namespace {

using pexa::testing::TempDir;

constexpr std::size_t kBuffer = ReplacingFileWriter::kBufferSize;

// Writes pieces of every kind, of sizes that straddle the buffer's end again and again, to
// `out`, and the same text to `expected`.
void put_mixed(ReplacingFileWriter& out, std::string& expected, std::size_t pieces) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mant(-10, 10);
  std::uniform_int_distribution<int> expo(-8, 300);
  const double specials[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::max(), -0.0};
  for (std::size_t i = 0; i < pieces; ++i) {
    switch (i % 5) {
      case 0: {  // a number, now and then one of the longest
        const double v =
            i % 35 == 0 ? specials[(i / 35) % 4] : mant(rng) * std::pow(10.0, expo(rng));
        out.put_fixed6(v);
        append_fixed6(expected, v);
        break;
      }
      case 1:
        out.put('\t');
        expected += '\t';
        break;
      case 2: {  // a text of up to a little over the buffer, bytes of every value
        std::string s(rng() % (i % 45 == 2 ? kBuffer + 100 : 600), '\0');
        for (auto& c : s) c = static_cast<char>(rng());
        out.put(s);
        expected += s;
        break;
      }
      case 3:
        out.put(std::string_view());
        break;
      default:
        out.put('\n');
        expected += '\n';
    }
  }
}

TEST(ReplacingFileWriter, StreamsTheExactBytesAndShowsThemOnlyWhenCommitted) {
  TempDir dir;
  dir.write("Data.txt", "old");
  std::string expected;
  {
    ReplacingFileWriter out(dir.file("Data.txt"));
    put_mixed(out, expected, 6000);
    ASSERT_GT(expected.size(), 4 * kBuffer);
    EXPECT_EQ(dir.read("Data.txt"), "old");  // the new text goes to the temporary only
    EXPECT_TRUE(dir.has(".Data.txt.pexa-tmp"));
    out.commit();
  }
  EXPECT_TRUE(dir.read("Data.txt") == expected) << "the streamed file differs";
  EXPECT_EQ(dir.names(), std::set<std::string>{"Data.txt"});
}

// Bytes put earlier are replaced where they stand, whether still in the buffer or written
// out already, the text after them kept.
TEST(ReplacingFileWriter, OverwritesBytesPutBefore) {
  TempDir dir;
  std::string expected;
  ReplacingFileWriter out(dir.file("Data.txt"));
  put_mixed(out, expected, 3000);  // more than a buffer: the start is written out
  out.overwrite(3, "WXYZ");
  expected.replace(3, 4, "WXYZ");
  out.put("tail");
  expected += "tail";
  out.overwrite(expected.size() - 2, "IL");  // in the buffer
  expected.replace(expected.size() - 2, 2, "IL");
  out.commit();
  EXPECT_TRUE(dir.read("Data.txt") == expected);
  EXPECT_THROW(out.overwrite(0, "x"), Error);  // the writer is done
}

TEST(ReplacingFileWriter, AWriterDroppedBeforeCommitLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  dir.write("Data.txt", "old");
  try {
    ReplacingFileWriter out(dir.file("Data.txt"));
    std::string text;
    put_mixed(out, text, 3000);  // more than a buffer: the temporary holds part of it
    ASSERT_TRUE(dir.has(".Data.txt.pexa-tmp"));
    throw std::runtime_error("the text could not be made");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(dir.read("Data.txt"), "old");
  EXPECT_EQ(dir.names(), std::set<std::string>{"Data.txt"});
}

TEST(ReplacingFileWriter, FailuresToCreateOrToRenameNameTheFileAndLeaveNoTemporary) {
  TempDir dir;
  try {
    ReplacingFileWriter out(dir.file("no-such-folder/Time.txt"));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-folder/Time.txt\""), std::string::npos)
        << e.what();
  }
  std::filesystem::create_directory(dir.path() / "Time.txt");  // cannot be replaced by a file
  ReplacingFileWriter out(dir.file("Time.txt"));
  out.put(std::string(3 * kBuffer, '1'));
  try {
    out.commit();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot write \"" + dir.file("Time.txt") + "\": "),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(dir.names(), std::set<std::string>{"Time.txt"});
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Time.txt"));
}

// A write that fails part way (here: the file size limit is reached after two buffers) is an
// error naming the file, the temporary is removed and the old file stays. Run in a child
// process, whose limit binds it alone.
TEST(ReplacingFileWriter, AWriteFailingPartWayRemovesTheTemporary) {
  TempDir dir;
  dir.write("Data.txt", "old");
  auto attempt = [&]() -> int {
    const rlimit limit{2 * kBuffer + 10, 2 * kBuffer + 10};
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    try {
      ReplacingFileWriter out(dir.file("Data.txt"));
      std::string text;
      put_mixed(out, text, 20000);
      out.commit();
      return 3;  // no error
    } catch (const Error& e) {
      const std::string what = e.what();
      if (what.find("cannot write \"" + dir.file("Data.txt") + "\": File too large") ==
          std::string::npos) {
        std::cerr << what << "\n";
        return 4;
      }
    }
    if (dir.names() != std::set<std::string>{"Data.txt"} || dir.read("Data.txt") != "old") return 5;
    return 0;
  };
  EXPECT_EXIT(std::_Exit(attempt()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pexa::text
