/*
 * Checks that the readers and the writer of a manifest agree with one another. One table pins what
 * parseManifest accepts and yields, and a round trip feeds encodeManifest's text back to it. A
 * second table runs each text through parseManifestGeneral and readPlainManifest, and through
 * readPlainManifestPieces at several piece sizes, to show that the roads never differ in what they
 * read. The last test holds encodeManifest to the text encodeJSON gives for the same values, and
 * checks that a file list keeps, compares and copies hashes exactly.
 */
#include "install/manifest.h"
#include "install/manifest_reader.h"

#include <gtest/gtest.h>

#include <functional>

// The launcher's own shape takes a quick road; every other shape must read the same
// as the general rules give it.
TEST(ParseManifest, ReadsEveryShapeByTheSameRules) {
    struct Case {
        const char* text;
        bool ok;
        const char* version;
        // An absent list and an empty one are different results: "files":null gives -1 here,
        // "files":[] gives 0.
        int files;  // -1: no list
        std::int64_t total;
        const char* firstPath;
        std::int64_t firstSize;
    };
    // The rows fix these rules: keys match whatever their case, unknown keys are skipped with all
    // they nest, a repeated key takes its last value, and text after the closing brace is ignored.
    // A null entry still counts, as an entry with empty path and size 0. A wrong type, a fraction,
    // a size beyond 64 signed bits such as 18446744073709551615, or a cut-off text fails the whole
    // parse.
    const Case cases[] = {
        {R"({"version":"1","files":[{"path":"a","size":3,"sha256":"x"}],"total":3})", true, "1", 1,
         3, "a", 3},
        {R"({"Version":"1","FILES":[{"Path":"a","SIZE":3}]})", true, "1", 1, 0, "a", 3},
        {R"({"version":"1","files":null,"total":0})", true, "1", -1, 0, "", 0},
        {R"({"version":"1","files":[null,{"path":"b"}]})", true, "1", 2, 0, "", 0},
        {R"({"version":"1","extra":{"deep":[1,2,{"x":null}]},"files":[]})", true, "1", 0, 0, "", 0},
        {R"({"version":"old","version":"new"})", true, "new", -1, 0, "", 0},
        {R"({"version":"1","files":[]} trailing text)", true, "1", 0, 0, "", 0},
        {R"({"files":[{"path":"a","size":-1}]})", true, "", 1, 0, "a", -1},
        {R"(null)", true, "", -1, 0, "", 0},
        {R"({"version":7})", false, "", -1, 0, "", 0},
        {R"({"files":{}})", false, "", -1, 0, "", 0},
        {R"({"files":[{"size":1.5}]})", false, "", -1, 0, "", 0},
        {R"({"files":[{"size":18446744073709551615}]})", false, "", -1, 0, "", 0},
        {R"({"files":[5]})", false, "", -1, 0, "", 0},
        {R"({"version":"1","files":[)", false, "", -1, 0, "", 0},
        {R"([])", false, "", -1, 0, "", 0},
    };
    for (const auto& c : cases) {
        const auto m = parseManifest(c.text);
        // Must be an ASSERT: the lines below dereference m, which holds nothing after a failed
        // parse.
        ASSERT_EQ(m.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(m->version, c.version) << c.text;
        EXPECT_EQ(m->total, c.total) << c.text;
        ASSERT_EQ(m->files ? static_cast<int>(m->files->size()) : -1, c.files) << c.text;
        // front() needs at least one entry, so rows with 0 or -1 stop here.
        if (c.files > 0) {
            EXPECT_EQ(m->files->front().path, c.firstPath) << c.text;
            EXPECT_EQ(m->files->front().size, c.firstSize) << c.text;
        }
    }
}

// The version holds <, & and >, and the second entry has size 0 and an empty hash, so the trip
// covers characters a writer may escape as well as empty values.
TEST(ParseManifest, ReadsBackWhatItWrites) {
    Manifest m{.version = "2<&>",
               .files = std::vector<FileEntry>{{"a/b", 4, "ab"}, {"c", 0, ""}},
               .total = 4};
    const auto back = parseManifest(encodeManifest(m));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->version, m.version);
    ASSERT_EQ(back->files->size(), 2u);
    EXPECT_EQ(back->files->at(0).path, "a/b");
    EXPECT_EQ(back->files->at(1).sha256, "");
    EXPECT_EQ(back->total, 4);
}

// The quick reader either declines or reads exactly what the general one reads.
TEST(ParseManifest, TheQuickReaderNeverDisagreesWithTheGeneralOne) {
    // The argument goes in raw as the path's value, so it must bring its own quotes: entry("7")
    // makes the path a number, and a lone opening quote runs on into the following key.
    const auto entry = [](const std::string& inner) {
        return R"({"version":"1","files":[{"path":)" + inner +
               R"(,"size":1,"sha256":"ab"}],"total":1})";
    };
    // Groups of near misses: stray or missing commas and colons, number forms, escapes, and UTF-8.
    // The numbers straddle the signed 64-bit limits, with 9223372036854775807 the last that fits
    // and 9223372036854775808 one too many. The byte strings include an overlong form (C0 AF), a
    // surrogate (ED A0 80), a value above U+10FFFF (F4 90 80 80) and a sequence cut short (E2 82).
    const std::string cases[] = {
        " \t\r\n{ \"version\" : \"1\" , \"files\" : [ ] , \"total\" : 0 } ",
        R"({})",
        R"({"files":[{}]})",
        R"({"files":[{},]})",
        R"({"files":[{}],})",
        R"({"version":"1",})",
        R"({"version" "1"})",
        R"({"version":"1" "total":1})",
        R"({"total":-0})",
        R"({"total":01})",
        R"({"total":-})",
        R"({"total":1e3})",
        R"({"total":9223372036854775807})",
        R"({"total":-9223372036854775808})",
        R"({"total":9223372036854775808})",
        R"({"total":99999999999999999999})",
        R"({"total":true})",
        R"({"total":1x})",
        "\xEF\xBB\xBF{\"version\":\"bom\"}",
        entry(R"("a\"b")"),
        entry(R"("a\u0041")"),
        entry(R"("a\/b")"),
        entry("\"d\xC3\xA9j\xC3\xA0/\xD7\xA9.pak\""),
        entry("\"\xF0\x9F\x8E\xAE\""),
        entry("\"\xC0\xAF\""),
        entry("\"\xED\xA0\x80\""),
        entry("\"\xF4\x90\x80\x80\""),
        entry("\"\xE2\x82\""),
        entry("\"\xFF\""),
        entry("\"tab\there\""),
        entry(R"("unterminated)"),
        entry("7"),
        R"({"version":"1","files":[{"path":"a","path":"b"}]})",
        R"({"version":"1","files":[{"path":"a","Path":"b"}]})",
        R"({"version":"1","files":[{"path":"a","size":1,"sha256":"x","extra":1}]})",
        R"({"version":"1","files":[{"path":"a"}]}{"version":"2"})",
        R"({"version":"1","files":[{"path":"a"}])",
        R"({"version":"1","files":[{"path":"a"})",
        R"({"version":"1","files":[{"path":"a","size":12,"sha256":"x"},{"path":"b","size":345,"sha256":"y"}],"total":357})",
        R"(  )",
        "",
    };
    for (const auto& text : cases) {
        const auto general = parseManifestGeneral(text);
        const auto quick = readPlainManifest(text);
        // Read in pieces, the text reads as it does whole, wherever a piece ends.
        for (std::size_t piece : {1, 2, 5, 1000}) {
            std::size_t at = 0;
            // Appends to the buffer rather than replacing it, and returns false once the text is
            // used up. For 12 bytes in pieces of 5, at goes 5, 10, 15; the last substr is clipped
            // to 2 bytes, and the check above it keeps substr from being called with a start past
            // the end.
            const std::function<bool(std::string&)> more = [&](std::string& buffer) {
                if (at >= text.size()) return false;
                buffer += text.substr(at, piece);
                at += piece;
                return true;
            };
            const auto pieces = readPlainManifestPieces(more);
            // Declining must match too, so a piece that ends inside a number, an escape or a
            // multi-byte character may not change the outcome.
            ASSERT_EQ(pieces.has_value(), quick.has_value()) << text << " in pieces of " << piece;
            if (!quick) continue;
            EXPECT_EQ(encodeManifest(*pieces), encodeManifest(*quick)) << text;
        }
        // The rule runs one way: the quick reader may decline a text the general one accepts, but
        // whatever it accepts the general one must accept as well.
        if (!quick) continue;
        ASSERT_TRUE(general.has_value()) << text << " read by the quick reader only";
        EXPECT_EQ(quick->version, general->version) << text;
        EXPECT_EQ(quick->total, general->total) << text;
        ASSERT_EQ(quick->files.has_value(), general->files.has_value()) << text;
        if (!quick->files) continue;
        ASSERT_EQ(quick->files->size(), general->files->size()) << text;
        for (std::size_t i = 0; i < quick->files->size(); ++i) {
            EXPECT_EQ((*quick->files)[i].path, (*general->files)[i].path) << text;
            EXPECT_EQ((*quick->files)[i].size, (*general->files)[i].size) << text;
            EXPECT_EQ((*quick->files)[i].sha256, (*general->files)[i].sha256) << text;
        }
    }
    // The plain shape of many files does take the quick road.
    EXPECT_TRUE(readPlainManifest(entry("\"d\xC3\xA9j\xC3\xA0/\xD7\xA9.pak\"")).has_value());
    // The loop above would pass if the quick reader declined everything, so these two texts must
    // be accepted. This one is the smallest signed 64-bit value, whose magnitude has no positive
    // counterpart in that type.
    EXPECT_TRUE(readPlainManifest(R"({"total":-9223372036854775808})").has_value());
}

// The launcher's own form is the document writer's, texts and hashes of every
// kind included; a hash comes back as exactly the text it was.
TEST(EncodeManifest, WritesWhatTheDocumentWriterWritesAndKeepsEveryHash) {
    const std::string hex(64, 'a');
    const std::string texts[] = {"plain/path.dat", "a\"b\\c",          "<&>",           "tab\there",
                                 "\x01",           "\xd7\xa9\xd7\x9c", "bad \xff utf8", ""};
    // Only the first is 64 lowercase hex digits. The others miss by case, by length (63 digits),
    // or by one letter outside hex at full length, and each must still come back unchanged.
    const std::string hashes[] = {hex, std::string(64, 'A'), hex.substr(1),
                                  "",  "0g" + hex.substr(2), "not a hash"};
    for (const auto& text : texts) {
        for (const auto& hash : hashes) {
            const Manifest m{.version = text,
                             .files = std::vector<FileEntry>{{text, 3, hash}, {"x", 1, hex}},
                             .total = 4};
            Json doc;
            doc["version"] = text;
            doc["files"] = Json::array({{{"path", text}, {"size", 3}, {"sha256", hash}},
                                        {{"path", "x"}, {"size", 1}, {"sha256", hex}}});
            doc["total"] = 4;
            std::string expected = encodeJSON(doc);
            // encodeJSON ends its text with one character that encodeManifest does not write, so
            // it is dropped before comparing.
            expected.pop_back();
            EXPECT_EQ(encodeManifest(m), expected) << text << " " << hash;
            EXPECT_EQ(m.files->at(0).sha256, hash);
            EXPECT_TRUE(m.files->hashIs(0, hash));
            // Entry 1 always holds hex, so this is true for the first hash alone; the same digits
            // in capitals must count as different.
            EXPECT_EQ(m.files->hashIs(1, hash), hash == hex) << hash;
            EXPECT_EQ(m.files->sameHash(0, *m.files, 1), hash == hex) << hash;
            FileList copy;
            // Copied in reverse, so entry 1 of the source becomes entry 0 of the copy. The checks
            // below therefore cross the indexes, and would catch a hash that stayed tied to its
            // old position.
            copy.addFrom(*m.files, 1);
            copy.addFrom(*m.files, 0);
            EXPECT_EQ(copy.at(1).sha256, hash);
            EXPECT_EQ(copy.path(1), text);
            EXPECT_TRUE(copy.sameHash(1, *m.files, 0));
            EXPECT_TRUE(copy.sameHash(0, *m.files, 1));
        }
    }
    // With no list set, the writer puts null rather than [], which the first table reads back as
    // no list.
    EXPECT_EQ(encodeManifest(Manifest{.version = "1"}),
              R"({"version":"1","files":null,"total":0})");
}
