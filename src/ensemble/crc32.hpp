#pragma once
// The CRC-32 of zip archives (the reflected polynomial 0xEDB88320): 128 bits at a time by
// carry-less multiplication where the processor has it, else eight bytes at a time.

#include <cstddef>
#include <cstdint>

namespace pexa {

// The checksum of `bytes` bytes at `data` continuing `crc`, the checksum of what came before
// them (0 for none): crc32(crc32(0, a), b) is the checksum of a followed by b.
std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t bytes);

}  // namespace pexa
