/*
 * Turns RGB images into PNG bytes and back, on disk or in memory. Writing builds the signature, a
 * header, one compressed data chunk and an end marker, then goes through a temporary file that is
 * renamed over the target. Reading accepts the subset the writer produces, 8-bit RGB, not
 * interlaced and with unfiltered rows, and gives no image for anything else. Both directions share
 * the same checksum and big-endian helpers, so a change to one side's layout needs the matching
 * change in the other.
 */
#include "app/window/png.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <system_error>

#include <zlib.h>

namespace app::win {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// A picture larger than this is no screenshot of ours: refused before anything is allocated.
constexpr std::uint64_t kMaxPixels = 16384ull * 16384ull;

// Built on the first call and shared afterwards. Entry n is the CRC-32 remainder of the single
// byte n, worked out bit by bit, so crc() can take a whole byte per step.
const std::array<std::uint32_t, 256>& crc_table() {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Starts from all ones and inverts at the end, as PNG requires; the low byte of the running value
// picks the table entry.
std::uint32_t crc(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) c = crc_table()[(c ^ p[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// Most significant byte first whatever the machine's own order: 0x01020304 is appended as 1, 2, 3,
// 4.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The caller must have checked that four bytes are there. Widening before the shift keeps a high
// first byte out of a signed int's sign bit.
std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // An index, not a pointer, because the inserts below may move the buffer. The checksum covers
    // type and data but not the length, so a 13-byte header becomes 25 bytes in all.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc(out.data() + start, out.size() - start));
}

}  // namespace

// The image must hold width * height * 3 bytes, top row first with no padding between rows.
std::vector<std::uint8_t> encode_png(const RgbImage& image) {
    std::vector<std::uint8_t> out(std::begin(kSignature), std::end(kSignature));
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(image.width));
    put32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    chunk(out, "IHDR", header);

    // Each row starts with its filter byte (0: none).
    const std::size_t row = static_cast<std::size_t>(image.width) * 3;
    std::vector<std::uint8_t> raw;
    raw.reserve((row + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        const auto* p = image.rgb.data() + static_cast<std::size_t>(y) * row;
        raw.insert(raw.end(), p, p + row);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> z(size);
    // The default level: a screen of flat panels shrinks a hundredfold, in a few milliseconds.
    if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::bad_alloc();  // the only way it fails with a buffer of compressBound's size
    // compress2 has put the real length in size; the rest of the worst-case buffer is cut off.
    z.resize(size);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

std::string write_png(const std::filesystem::path& file, const RgbImage& image) {
    const auto bytes = encode_png(image);
    // The suffix keeps the temporary file in the target's folder, so the rename stays on one file
    // system and a failed write leaves an older picture untouched.
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return "cannot write " + tmp.string() + ": " + std::strerror(errno);
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so a full disk may show only here; hence the
        // second check comes after it.
        f.close();
        if (!f) return "cannot write " + tmp.string() + ": " + std::strerror(errno);
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        // The rename's own reason is the one to give, not the clean-up's.
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return "cannot write " + file.string() + ": " + ec.message();
    }
    return {};
}

std::optional<RgbImage> decode_png(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return std::nullopt;
    RgbImage img;
    std::vector<std::uint8_t> z;
    std::size_t at = 8;
    bool header = false;
    // Twelve bytes is the smallest chunk: length, type and checksum around no data.
    while (at + 12 <= bytes.size()) {
        const std::uint32_t n = get32(&bytes[at]);
        // The loop condition keeps this subtraction from wrapping below zero.
        if (n > bytes.size() - at - 12) return std::nullopt;
        const std::uint8_t* type = &bytes[at + 4];
        const std::uint8_t* data = &bytes[at + 8];
        if (crc(type, n + 4) != get32(data + n)) return std::nullopt;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            // The length is tested first, which makes the fixed offsets after it readable.
            if (n != 13 || data[8] != 8 || data[9] != 2 || data[12] != 0) return std::nullopt;
            const std::uint32_t w = get32(data), h = get32(data + 4);
            // The pixel limit also keeps each side within an int, since neither is zero.
            if (w == 0 || h == 0 || std::uint64_t(w) * h > kMaxPixels) return std::nullopt;
            img.width = static_cast<int>(w);
            img.height = static_cast<int>(h);
            header = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // Image data may be split over several chunks; joined in order they form one zlib
            // stream.
            z.insert(z.end(), data, data + n);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        // Chunks of other types are skipped once their checksum has matched.
        at += 12 + n;
    }
    if (!header || z.size() < 2) return std::nullopt;
    const std::size_t row = static_cast<std::size_t>(img.width) * 3;
    // Exactly the rows the header promises, each with its filter byte: more or less is damage.
    std::vector<std::uint8_t> raw((row + 1) * static_cast<std::size_t>(img.height));
    uLongf size = static_cast<uLongf>(raw.size());
    // A 2x2 picture has rows of 6 bytes plus a filter byte, so exactly 14 bytes must come out.
    if (uncompress(raw.data(), &size, z.data(), static_cast<uLong>(z.size())) != Z_OK ||
        size != raw.size())
        return std::nullopt;
    img.rgb.reserve(row * static_cast<std::size_t>(img.height));
    for (int y = 0; y < img.height; ++y) {
        const auto* r = raw.data() + static_cast<std::size_t>(y) * (row + 1);
        if (r[0] != 0) return std::nullopt;
        img.rgb.insert(img.rgb.end(), r + 1, r + 1 + row);
    }
    return img;
}

std::optional<RgbImage> read_png(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    if (!f) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                    std::istreambuf_iterator<char>());
    return decode_png(bytes);
}

}  // namespace app::win
