#include "ensemble/npz_writer.hpp"

#include <array>
#include <bit>
#include <string_view>

#include "ensemble/crc32.hpp"
#include "pexa/error.hpp"

namespace pexa {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the arrays are written in the machine's byte order, declared little-endian");

// Little-endian fields of the zip headers.
void le16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void le32(std::string& s, std::uint32_t v) {
  le16(s, v & 0xFFFF);
  le16(s, v >> 16);
}

// The .npy preamble: magic, version 1.0, header length, and the header dictionary padded
// with blanks so that the data starts at a multiple of 64 bytes.
std::string npy_preamble(const char* descr, const std::vector<std::size_t>& shape) {
  std::string dict = "{'descr': '";
  dict += descr;
  dict += "', 'fortran_order': False, 'shape': (";
  for (std::size_t k = 0; k < shape.size(); ++k) {
    if (k > 0) dict += ", ";
    dict += std::to_string(shape[k]);
  }
  if (shape.size() == 1) dict += ',';  // "(3,)", a tuple of one
  dict += "), }";
  std::string head("\x93NUMPY\x01\x00", 8);
  const std::size_t total = ((10 + dict.size() + 1 + 63) / 64) * 64;
  dict.append(total - 10 - dict.size() - 1, ' ');
  dict += '\n';
  le16(head, static_cast<std::uint32_t>(dict.size()));
  return head + dict;
}

constexpr std::uint32_t kDosDate = (0u << 9) | (1u << 5) | 1u;  // 1980-01-01
constexpr std::uint64_t kZipLimit = 0xFFFFFFFFull;

}  // namespace

NpzWriter::NpzWriter(std::string path) : path_(path), out_(std::move(path)) {}

void NpzWriter::put_raw(const void* data, std::size_t bytes) {
  out_.put(std::string_view(static_cast<const char*>(data), bytes));
  written_ += bytes;
}

void NpzWriter::begin_entry(const std::string& name, const char* descr, std::size_t bytes,
                            const std::vector<std::size_t>& shape, const void* data) {
  const std::string pre = npy_preamble(descr, shape);
  const std::string file = name + ".npy";
  const std::uint64_t size = pre.size() + bytes;
  if (written_ + 30 + file.size() + size > kZipLimit)
    throw Error("\"" + path_ + "\": a trajectory file may hold at most 4 GiB; use fewer runs " +
                "per chunk");
  Entry e;
  e.name = file;
  e.crc = crc32(0, pre.data(), pre.size());
  e.size = static_cast<std::uint32_t>(size);
  e.offset = static_cast<std::uint32_t>(written_);
  std::string h;
  le32(h, 0x04034b50);
  le16(h, 20);  // version needed
  le16(h, 0);   // flags
  le16(h, 0);   // stored
  le16(h, 0);   // time
  le16(h, kDosDate);
  if (data) e.crc = crc32(e.crc, data, bytes);
  le32(h, data ? e.crc : 0);  // else filled in by end_doubles()
  le32(h, e.size);
  le32(h, e.size);
  le16(h, static_cast<std::uint32_t>(file.size()));
  le16(h, 0);  // extra field
  h += file;
  h += pre;
  put_raw(h.data(), h.size());
  entries_.push_back(std::move(e));
  open_left_ = bytes;
}

void NpzWriter::add_bytes(const std::string& name, const char* descr, const void* data,
                          std::size_t bytes, const std::vector<std::size_t>& shape) {
  begin_entry(name, descr, bytes, shape, data);
  put_raw(data, bytes);
  open_left_ = 0;
}

void NpzWriter::begin_doubles(const std::string& name, const std::vector<std::size_t>& shape) {
  std::size_t values = 1;
  for (std::size_t d : shape) values *= d;
  begin_entry(name, "<f8", values * sizeof(double), shape, nullptr);
}

void NpzWriter::put_doubles(std::span<const double> values) {
  const std::size_t bytes = values.size_bytes();
  if (bytes > open_left_) throw Error("\"" + path_ + "\": more values than the array's shape");
  Entry& e = entries_.back();
  e.crc = crc32(e.crc, values.data(), bytes);
  put_raw(values.data(), bytes);
  open_left_ -= bytes;
}

void NpzWriter::end_doubles() {
  if (open_left_ != 0) throw Error("\"" + path_ + "\": fewer values than the array's shape");
  std::string crc;
  le32(crc, entries_.back().crc);
  out_.overwrite(entries_.back().offset + 14, crc);  // the checksum's place in the header
}

void NpzWriter::add(const std::string& name, std::span<const double> values,
                    const std::vector<std::size_t>& shape) {
  add_bytes(name, "<f8", values.data(), values.size_bytes(), shape);
}

void NpzWriter::add(const std::string& name, std::span<const std::int64_t> values,
                    const std::vector<std::size_t>& shape) {
  add_bytes(name, "<i8", values.data(), values.size_bytes(), shape);
}

void NpzWriter::commit() {
  const std::uint64_t dir_start = written_;
  std::string d;
  for (const Entry& e : entries_) {
    le32(d, 0x02014b50);
    le16(d, 20);  // made by
    le16(d, 20);  // needed
    le16(d, 0);
    le16(d, 0);
    le16(d, 0);
    le16(d, kDosDate);
    le32(d, e.crc);
    le32(d, e.size);
    le32(d, e.size);
    le16(d, static_cast<std::uint32_t>(e.name.size()));
    le16(d, 0);  // extra
    le16(d, 0);  // comment
    le16(d, 0);  // disk
    le16(d, 0);  // internal attributes
    le32(d, 0);  // external attributes
    le32(d, e.offset);
    d += e.name;
  }
  if (dir_start + d.size() + 22 > kZipLimit)
    throw Error("\"" + path_ + "\": a trajectory file may hold at most 4 GiB");
  const auto dir_size = static_cast<std::uint32_t>(d.size());
  le32(d, 0x06054b50);
  le16(d, 0);  // this disk
  le16(d, 0);  // the directory's disk
  le16(d, static_cast<std::uint32_t>(entries_.size()));
  le16(d, static_cast<std::uint32_t>(entries_.size()));
  le32(d, dir_size);
  le32(d, static_cast<std::uint32_t>(dir_start));
  le16(d, 0);  // comment
  put_raw(d.data(), d.size());
  out_.commit();
}

}  // namespace pexa
