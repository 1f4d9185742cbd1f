/*
 * Checks the image's fixed layout and the readers and writers around it. It covers heap padding,
 * header field offsets, language lookup, region CRCs and time stamps. Restoring is tested by
 * building an empty image in memory, corrupting one head field at a time, and requiring a refusal
 * before anything is decoded. A compressed case checks that the header's end address, not how well
 * the body packs, bounds the restored size. Debug records are encoded from callback-supplied runs
 * and read back field by field with a ByteReader, including truncation of oversized file, line and
 * column values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "codegen/image_parts.h"
#include "foundation/byte_io.h"
#include "image/compressed_image.h"
#include "image/debug_record.h"
#include "image/image_header.h"

namespace {

// Worked value: for e = 1015, e mod 32 is 23, one byte would reach 24 but the minimum is 2, so p
// is 33. For e = 1000, e mod 32 is 8 and p is 16.
TEST(ImageHeader, HeapPaddingPutsMembersAt24Mod32) {
    for (uint64_t e = 1000; e < 1032; ++e) {
        const uint64_t p = codegen::heapPadding(e);
        EXPECT_GE(p, 2u) << e;
        EXPECT_LE(p, 33u) << e;
        EXPECT_EQ((e + p) % 32, 24u) << e;
    }
}

TEST(ImageHeader, FieldsAreWrittenInOrderAndWidth) {
    ImageHeader header{};
    header.version = 0x1111111111111111;
    header.word4 = 0x22222222;
    header.imageOptions = 0x3333333333333333;
    header.crcRegion3 = 0x44444444;
    header.rawBlockLength = 0x5555555555555555;
    header.language = 0x66666666;
    qestl::ByteVector bytes;
    qestl::ByteWriter out(bytes);
    // The 76 bytes are little-endian. Each field gets its own repeated-digit pattern, so a field
    // written at the wrong offset or width would show in a neighbour's check.
    ASSERT_EQ(writeImageHeaderFields(header, out), 76u);
    ASSERT_EQ(bytes.size(), 76u);
    EXPECT_EQ(qestl::loadU64LE(bytes.data()), header.version);
    EXPECT_EQ(qestl::loadU32LE(bytes.data() + 16), header.word4);
    EXPECT_EQ(qestl::loadU64LE(bytes.data() + 20), header.imageOptions);
    EXPECT_EQ(qestl::loadU32LE(bytes.data() + 60), header.crcRegion3);
    EXPECT_EQ(qestl::loadU64LE(bytes.data() + 64), header.rawBlockLength);
    EXPECT_EQ(qestl::loadU32LE(bytes.data() + 72), header.language);
}

// Lookup ignores case. An unknown name, the prefix "CH", the empty string and "DEFAULT" all give
// 0.
TEST(ImageHeader, LanguageByAbbreviationWithoutCase) {
    EXPECT_EQ(languageIdOf("chs"), 0x804u);
    EXPECT_EQ(languageIdOf("CHS"), 0x804u);
    EXPECT_EQ(languageIdOf("uzb1"), 0x443u);
    EXPECT_EQ(languageIdOf("USA"), 0x409u);
    EXPECT_EQ(languageIdOf("DEFAULT"), 0u);
    EXPECT_EQ(languageIdOf("xyz"), 0u);
    EXPECT_EQ(languageIdOf("CH"), 0u);
    EXPECT_EQ(languageIdOf(""), 0u);
}

TEST(ImageHeader, RegionCrcOfEmptyRangeIsZero) {
    const uint8_t bytes[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The third argument is an end offset, not a length: 4 to 4 is empty and gives 0, while 0 to 9
    // covers all nine digits.
    EXPECT_EQ(regionCrc(bytes, 4, 4), 0u);
    EXPECT_EQ(regionCrc(bytes, 0, 9), 0xCBF43926u);
}

// Milliseconds of the current second since the epoch: bracketed by the
// seconds read just before and just after.
TEST(ImageHeader, TimeStampIsMillisecondsOfNow) {
    const uint64_t before = static_cast<uint64_t>(std::time(nullptr));
    const uint64_t stamp = imageTimeStamp();
    const uint64_t after = static_cast<uint64_t>(std::time(nullptr));
    // The stamp may fall anywhere in the second that was current during the call, hence the strict
    // upper bound (after + 1) * 1000.
    EXPECT_GE(stamp, before * 1000);
    EXPECT_LT(stamp, (after + 1) * 1000);
}

// An empty plain image: magic, version, an end address and section values
// at the body's start.
std::string emptyImage() {
    // Every section value and the end address equal the body's start, so all sections are empty
    // and the image ends where its head does.
    std::string image(kImageBodyStart, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    qestl::storeU32LE(bytes, kImageMagic);
    qestl::storeU32LE(bytes + kImageVersionAt, kImageFormatVersion);
    qestl::storeU64LE(bytes + kImageEndAt, kImageBodyStart);
    for (int i = 0; i < codegen::kImageSections; ++i)
        qestl::storeU64LE(bytes + kImageSectionsAt + 8 * i, kImageBodyStart);
    return image;
}

// A head that is no image's, or claims more than a reader will decode, is
// refused before anything is decoded; so are section values that do not
// ascend within the body.
TEST(ImageHeader, RestoreRefusesUnreasonableHeads) {
    std::string head = emptyImage();
    auto* bytes = reinterpret_cast<uint8_t*>(head.data());
    qestl::qeByteStream out;
    EXPECT_FALSE(restoreProgramImage(bytes, kImageHeadBytes - 1, out));
    EXPECT_FALSE(restoreProgramImage(bytes, kImageBodyStart - 1, out));  // no room for the sections
    EXPECT_TRUE(restoreProgramImage(bytes, head.size(), out));           // plain: lent
    EXPECT_EQ(out.size(), kImageBodyStart);
    // Flipping one bit at offset 0 or 3 of the magic, or in the version, must be enough for a
    // refusal.
    for (const uint32_t at : {0u, 3u, kImageVersionAt}) {
        std::string other = head;
        other[at] ^= 1;
        EXPECT_FALSE(restoreProgramImage(reinterpret_cast<uint8_t*>(other.data()), other.size(), out)) << at;
    }
    // The value at offset 48 in the section list is moved 8 bytes past the end, which is still the
    // body's start.
    qestl::storeU64LE(bytes + kImageSectionsAt + 48, kImageBodyStart + 8);  // the last section past the end
    EXPECT_FALSE(restoreProgramImage(bytes, head.size(), out));
    qestl::storeU64LE(bytes + kImageEndAt, kImageBodyStart + 8);  // past the file: listed as far as it goes
    EXPECT_TRUE(restoreProgramImage(bytes, head.size(), out));
    // The value at offset 16 now exceeds its successors, so the list descends and the head is
    // refused.
    qestl::storeU64LE(bytes + kImageSectionsAt + 16, kImageBodyStart + 4);  // above the next: descending
    EXPECT_FALSE(restoreProgramImage(bytes, head.size(), out));
    qestl::storeU64LE(bytes + kImageEndAt, kImageBodyStart - 1);
    EXPECT_FALSE(restoreProgramImage(bytes, head.size(), out));  // end inside the head
    // With the compressed flag set, an end above kImageLargestEnd is refused before any
    // decompression begins.
    qestl::storeU64LE(bytes + kImageOptionsAt, kImageCompressedFlag);
    qestl::storeU64LE(bytes + kImageEndAt, kImageLargestEnd + 1);
    EXPECT_FALSE(restoreProgramImage(bytes, head.size(), out));
    qestl::storeU64LE(bytes + kImageEndAt, 200);
    qestl::storeU64LE(bytes + kImageRawBlockAt, head.size());
    EXPECT_FALSE(restoreProgramImage(bytes, head.size(), out));  // raw block past the end
}

// However tightly the body packs (a mebibyte of zeros packs to a few hundred
// bytes), it is restored whole when it ends where the header says; a byte
// more than the header says is refused.
TEST(ImageHeader, RestoreBoundsTheBodyByTheHeaderNotByItsPacking) {
    // Zeros pack very tightly and pseudo-random letters do not. A shortBy of 1 makes the header
    // claim one byte fewer than the body holds.
    for (const bool zeros : {true, false}) {
        for (const uint64_t shortBy : {0u, 1u}) {
            qestl::qeByteStream image;
            std::string head = emptyImage().substr(0, kImageHeadBytes);
            const uint64_t end = kImageHeadBytes + (1u << 20);
            qestl::storeU64LE(reinterpret_cast<uint8_t*>(head.data()) + kImageEndAt, end - shortBy);
            qestl::storeU64LE(reinterpret_cast<uint8_t*>(head.data()) + kImageOptionsAt, kImageCompressedFlag);
            image.appendBytes(head.data(), head.size());
            std::string body(1u << 20, '\0');
            uint32_t state = 1;
            if (!zeros)
                for (char& c : body) c = static_cast<char>('a' + ((state = state * 1103515245u + 12345u) >> 29));
            // The body starts with the empty image's section area, so the restored head passes the
            // same checks as the plain image.
            body.replace(0, kImageBodyStart - kImageHeadBytes, emptyImage().substr(kImageHeadBytes));
            image.appendBytes(body.data(), body.size());
            // The compression is done in place on the stream passed in.
            ASSERT_TRUE(compressProgramImage(image, qestl::ByteVector()));
            if (zeros) {
                // The bound end / 128 is about 8 KiB for a 1 MiB body, which the zero body must
                // pack under.
                EXPECT_LT(image.size(), end / 128);
            }
            qestl::qeByteStream out;
            EXPECT_EQ(restoreProgramImage(image.data(), image.size(), out), shortBy == 0) << zeros << shortBy;
            if (shortBy == 0) {
                ASSERT_EQ(out.size(), end);
                EXPECT_EQ(std::memcmp(out.data() + kImageHeadBytes, body.data(), body.size()), 0);
            }
        }
    }
}

TEST(DebugRecord, LinesComeBackAsAdded) {
    std::vector<DebugLineRecord> lines = {{500, 1, 7, 3, 0x900},
                                          {220, 1, 2, 0, 0x900},
                                          {~uint64_t{0}, 0xFFFF, 0xFFFFFF, 0xFFFFFF, kNoDebugOwner},
                                          {192, 0, 0, 0, 0}};
    // Runs of several sizes, longer and shorter than the writer's batches.
    for (uint32_t i = 0; i < 1000; ++i) lines.push_back({192 + 28 * uint64_t{i}, i / 50, i / 3, i % 97, i / 40});
    DebugRecord record;
    record.lineCount = lines.size();
    record.forEachLineRun = [&lines](const auto& take) {
        // Run sizes go 1, 4, 13, 40, 121, 63 and so on, each cut at the end of the list.
        for (size_t at = 0, run = 1; at < lines.size(); at += run, run = run * 3 % 301 + 1)
            take(DebugRecord::LineRun(lines.data() + at, std::min(run, lines.size() - at)));
    };
    qestl::ByteVector bytes;
    qestl::ByteWriter out(bytes);
    const uint64_t written = encodeDebugRecord(record, out);
    ASSERT_EQ(written, bytes.size());
    qestl::ByteReader in(bytes.data(), bytes.size());
    // Skips a 4-byte word and four 12-byte entries, each a u32 then a u64, as the other test reads
    // them.
    in.skip(4 + 4 * 12);
    for (const DebugLineRecord& added : lines) {
        // Addresses are stored relative to 192, which is why every test address starts at or above
        // 192.
        EXPECT_EQ(in.u64le(), added.address - 192);
        // File, line and column share one word: file in the top 16 bits, line in the next 24,
        // column in the low 24.
        EXPECT_EQ(in.u64le(), (uint64_t{added.file} << 48) | (uint64_t{added.line} << 24) | added.column);
        EXPECT_EQ(in.u64le(), added.owner);
    }
    EXPECT_EQ(in.position(), bytes.size());
}

TEST(DebugRecord, FieldsKeepTheirLowBits) {
    DebugRecord record;
    record.files = {"a/b.k"};
    record.lineCount = 1;
    record.forEachLineRun = [](const auto& take) {
        // Each value overflows its field, so the encoder must keep only the low bits.
        const DebugLineRecord line{192 + 16, 0x12345, 0x1ABCDEF, 0x2000001, kNoDebugOwner};
        take(DebugRecord::LineRun(&line, 1));
    };
    record.variableCount = 1;
    record.variableNameBytes = 1;
    record.forEachVariableRun = [](const auto& take) {
        const DebugVariableRecord g{300, "g"};
        take(DebugRecord::VariableRun(&g, 1));
    };
    const std::vector<std::string_view> frame = {"a", "bc"};
    record.functionCount = 1;
    record.forEachFunctionRun = [&frame](const auto& take) {
        const DebugFunctionRecord f{400, "f", "f@x", 0, frame};
        take(DebugRecord::FunctionRun(&f, 1));
    };
    qestl::ByteVector bytes;
    qestl::ByteWriter out(bytes);
    const uint64_t written = encodeDebugRecord(record, out);
    ASSERT_EQ(written, bytes.size());
    EXPECT_EQ(debugRecordBytes(record), written);
    qestl::ByteReader in(bytes.data(), bytes.size());
    EXPECT_EQ(in.u32le(), 162u);
    for (uint64_t count : {1, 1, 1, 1}) {
        EXPECT_EQ(in.u32le(), 0x04000004u);
        EXPECT_EQ(in.u64le(), count);
    }
    EXPECT_EQ(in.u32le(), 6u);
    in.skip(6);
    EXPECT_EQ(in.u64le(), 16u);
    EXPECT_EQ(in.u64le(), (uint64_t{0x2345} << 48) | (uint64_t{0xABCDEF} << 24) | 1);
    EXPECT_EQ(in.u64le(), kNoDebugOwner);
    // The variable's address is stored relative to 192 like the lines: 300 - 192 = 108.
    EXPECT_EQ(in.u64le(), 300u - 192);
    EXPECT_EQ(in.u32le(), 2u);
    in.skip(2);
    const size_t functionStart = in.position();
    // The function's address is read back as the absolute 400, unlike line and variable addresses.
    EXPECT_EQ(in.u64le(), 400u);
    const uint32_t length = in.u32le();
    // The length starts at functionStart, before the address, so it covers the whole function
    // entry; the sum is 47.
    EXPECT_EQ(length, 4 + 1 + 26 + 3 + (5 + 1) + (5 + 2));
    EXPECT_EQ(bytes.size() - functionStart, length);
}

}  // namespace
