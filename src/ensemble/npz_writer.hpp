#pragma once
// A numpy archive (.npz: a zip of .npy arrays, stored uncompressed) written as a stream and
// put in place whole: until commit() the file keeps its old content.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/text/replacing_file_writer.hpp"

namespace pexa {

class NpzWriter {
 public:
  explicit NpzWriter(std::string path);

  // One array "<name>.npy" of the given shape, row-major (C order).
  void add(const std::string& name, std::span<const double> values,
           const std::vector<std::size_t>& shape);
  void add(const std::string& name, std::span<const std::int64_t> values,
           const std::vector<std::size_t>& shape);

  // An array of doubles of the given shape written in pieces, straight from where its values
  // lie: begin_doubles(), then put_doubles() until all `shape`'s values are put, in C order,
  // then end_doubles(), which fills in the checksum.
  void begin_doubles(const std::string& name, const std::vector<std::size_t>& shape);
  void put_doubles(std::span<const double> values);
  void end_doubles();

  // Writes the archive's directory and puts the file in place.
  void commit();

 private:
  struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
  };
  void add_bytes(const std::string& name, const char* descr, const void* data, std::size_t bytes,
                 const std::vector<std::size_t>& shape);
  // The local header and the .npy preamble of an entry of `bytes` bytes of values, with the
  // checksum of `data` when given (the values at hand, put next with put_raw()), else 0,
  // which end_doubles() fills in once put_doubles() has put all the values.
  void begin_entry(const std::string& name, const char* descr, std::size_t bytes,
                   const std::vector<std::size_t>& shape, const void* data);
  void put_raw(const void* data, std::size_t bytes);

  std::string path_;
  text::ReplacingFileWriter out_;
  std::vector<Entry> entries_;
  std::uint64_t written_ = 0;
  std::uint64_t open_left_ = 0;  // bytes of the entry under way still to be put
};

}  // namespace pexa
