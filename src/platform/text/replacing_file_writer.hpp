#pragma once
// A file written as a stream and put in place whole: the text goes through a fixed buffer
// into the file's temporary (see temporary_name_for), and commit() renames the temporary
// over the file. Until then the file keeps its old content. A failure at any point removes
// the temporary and raises pexa::Error naming the file and the system's reason; a writer
// dropped before commit() (an error while its text was being made) removes it too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text/number_format.hpp"

namespace pexa::text {

class ReplacingFileWriter {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{128} * 1024;

  // Creates (or truncates) the temporary file of path.
  explicit ReplacingFileWriter(std::string path);
  ~ReplacingFileWriter();
  ReplacingFileWriter(const ReplacingFileWriter&) = delete;
  ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

  void put(char c) {
    if (pos_ == end_) flush();
    *pos_++ = c;
  }
  void put(std::string_view text);
  // The number as write_fixed6 spells it, formatted straight into the buffer.
  void put_fixed6(double value) {
    if (static_cast<std::size_t>(end_ - pos_) < kFixed6MaxChars) flush();
    pos_ = write_fixed6(pos_, value);
  }

  // Replaces bytes already put, `offset` bytes from the start, by `bytes` (a checksum that
  // is known only once what follows it has been put).
  void overwrite(std::uint64_t offset, std::string_view bytes);

  // Writes out the buffer, closes the temporary and renames it over the file.
  void commit();
  // The two halves of commit(), for a set of files put in place together: finish() writes
  // out the buffer and closes the temporary, which then holds the whole new text;
  // put_in_place() renames it over the file.
  void finish();
  void put_in_place();

  const std::string& path() const { return path_; }

 private:
  void flush();
  void write_all(const char* data, std::size_t size);
  [[noreturn]] void fail(int err);
  void discard() noexcept;  // closes and removes the temporary

  std::string path_, tmp_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  char* pos_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace pexa::text
