#include "platform/text/replacing_file_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "pexa/error.hpp"
#include "platform/text/file_ops.hpp"

namespace pexa::text {

ReplacingFileWriter::ReplacingFileWriter(std::string path)
    : path_(std::move(path)), tmp_(temporary_name_for(path_)) {
  buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  pos_ = buffer_.get();
  end_ = pos_ + kBufferSize;
  fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) fail(errno);
}

ReplacingFileWriter::~ReplacingFileWriter() {
  discard();
}

void ReplacingFileWriter::put(std::string_view text) {
  if (text.empty()) return;  // an empty view may hold no pointer at all
  if (text.size() > static_cast<std::size_t>(end_ - pos_)) {
    flush();
    if (text.size() >= kBufferSize) {  // too long to be worth copying
      write_all(text.data(), text.size());
      return;
    }
  }
  std::memcpy(pos_, text.data(), text.size());
  pos_ += text.size();
}

void ReplacingFileWriter::overwrite(std::uint64_t offset, std::string_view bytes) {
  flush();
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (n == 0) fail(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
}

void ReplacingFileWriter::commit() {
  finish();
  put_in_place();
}

void ReplacingFileWriter::finish() {
  flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  buffer_.reset();
  pos_ = end_ = nullptr;
}

void ReplacingFileWriter::put_in_place() {
  if (fd_ >= 0 || tmp_.empty()) fail(EBADF);  // not finished, or already in place
  if (std::rename(tmp_.c_str(), path_.c_str()) != 0) fail(errno);
  tmp_.clear();  // renamed: nothing left to remove
}

void ReplacingFileWriter::flush() {
  const char* begin = buffer_.get();
  write_all(begin, static_cast<std::size_t>(pos_ - begin));
  pos_ = buffer_.get();
}

void ReplacingFileWriter::write_all(const char* data, std::size_t size) {
  if (fd_ < 0) fail(EBADF);  // after an error or commit(): the writer is done
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (n == 0) fail(EIO);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void ReplacingFileWriter::fail(int err) {
  discard();
  throw Error("cannot write \"" + path_ + "\": " + std::generic_category().message(err));
}

void ReplacingFileWriter::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tmp_.empty()) std::remove(tmp_.c_str());
  tmp_.clear();
}

}  // namespace pexa::text
