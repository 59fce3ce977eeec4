// The XML reader: what hash lists and chains use read as XML reads it (namespaces,
// references, CDATA, comments, line ends), and hostile input given as an error: truncated,
// nested deep, huge, malformed, not UTF-8, with a document type that could expand.

#include "ascmhl/xml_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures/media_files.h"
#include "mhl_examples.h"

namespace mt {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// One document covers a byte-order mark, the declaration, comments and an instruction around the
// root, default and prefixed namespaces, entity and character references, CDATA, an empty element
// and a redeclared default namespace.
TEST(XmlReaderTest, ReadsElementsAttributesTextAndNamespaces) {
    const XmlDocument document = ReadXml(
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!-- a comment before -->\n"
        "<?some-instruction data?>\n"
        "<root xmlns=\"urn:a\" xmlns:b=\"urn:b\" plain='single &amp; quoted' b:other=\"x\">\n"
        "  <child a=\"1\">A &lt;tag&gt; &quot;quoted&quot; &apos;x&apos; &#233; &#x4E2D;</child>\n"
        "  <b:inner><!-- inside --><![CDATA[<raw> & ]]>after</b:inner>\n"
        "  <empty/>\n"
        "  <inherits xmlns=\"urn:c\"><deeper/></inherits>\n"
        "</root>\n"
        "<!-- a comment after -->\n");

    // On failure root is empty and error says why.
    ASSERT_TRUE(document.root) << document.error;
    const XmlElement& root = *document.root;
    EXPECT_EQ(root.ns, "urn:a");
    EXPECT_EQ(root.name, "root");
    ASSERT_TRUE(root.Attribute("plain"));
    EXPECT_EQ(*root.Attribute("plain"), "single & quoted");
    // Attributes are looked up by their qualified name as written; xmlns declarations are not
    // returned as attributes.
    EXPECT_TRUE(root.Attribute("b:other"));
    EXPECT_FALSE(root.Attribute("xmlns"));
    // Only the elements count as children (child, b:inner, empty, inherits); comments and text do
    // not.
    ASSERT_EQ(root.children.size(), 4u);
    // Character references expand to their UTF-8 bytes: &#233; to two bytes, &#x4E2D; to three.
    EXPECT_EQ(root.children[0].text, "A <tag> \"quoted\" 'x' \xC3\xA9 \xE4\xB8\xAD");
    EXPECT_EQ(root.children[0].line, 5);
    EXPECT_EQ(root.children[1].ns, "urn:b");
    EXPECT_EQ(root.children[1].name, "inner");
    // The comment is dropped, and the CDATA content is kept verbatim and joined with the text
    // after it.
    EXPECT_EQ(root.children[1].text, "<raw> & after");
    // empty declares nothing, so it takes root's default namespace; deeper takes the urn:c that
    // inherits redeclared.
    EXPECT_EQ(root.children[2].ns, "urn:a");
    EXPECT_EQ(root.children[3].ns, "urn:c");
    EXPECT_EQ(root.children[3].children.at(0).ns, "urn:c");
}

TEST(XmlReaderTest, LineEndsAndWhiteSpaceAreNormalizedAsXmlDoes) {
    const XmlDocument document =
        ReadXml("<r a=\"x\ty\r\nz\" b=\"&#9;&#10;&#13;\">one\r\ntwo\rthree&#13;</r>");

    ASSERT_TRUE(document.root) << document.error;
    // In an attribute, the tab and the CR LF pair each become one space, giving "x y z".
    EXPECT_EQ(*document.root->Attribute("a"), "x y z");
    // Characters given as references are kept, not normalised.
    EXPECT_EQ(*document.root->Attribute("b"), "\t\n\r");
    // In text, CR LF and a lone CR both become LF, while &#13; stays a CR.
    EXPECT_EQ(document.root->text, "one\ntwo\nthree\r");
}

TEST(XmlReaderTest, MalformedDocumentsGiveAnError) {
    const struct {
        const char* why;
        std::string document;
        const char* error;
    } cases[] = {
        {"empty", "", "empty"},
        {"only a declaration", "<?xml version=\"1.0\"?>", "empty"},
        {"text first", "hello <r/>", "begin with an element"},
        {"unclosed", "<r><a></a>", "ends inside <r>"},
        {"mismatched", "<r><a></b></r>", "</b> closes <a>"},
        {"two roots", "<r/><s/>", "nothing may follow"},
        {"text after", "<r/>x", "nothing may follow"},
        {"unquoted attribute", "<r a=1/>", "quoted"},
        {"attribute twice", "<r a=\"1\" a=\"2\"/>", "given twice"},
        {"attributes run together", "<r a=\"1\"b=\"2\"/>", "separated"},
        {"< in attribute", "<r a=\"<\"/>", "\"<\" in an attribute"},
        {"unknown entity", "<r>&nbsp;</r>", "unknown entity"},
        {"unterminated reference", "<r>&amp</r>", "malformed reference"},
        {"reference to NUL", "<r>&#0;</r>", "forbids"},
        {"reference past Unicode", "<r>&#x110000;</r>", "out of range"},
        {"reference without digits", "<r>&#x;</r>", "malformed character reference"},
        {"unbound prefix", "<p:r/>", "prefix p is not declared"},
        {"unbound attribute prefix", "<r q:a=\"1\"/>", "prefix q is not declared"},
        {"document type", "<!DOCTYPE r [<!ENTITY a \"aaaa\">]><r>&a;</r>", "document type"},
        {"unclosed comment", "<r><!-- </r>", "comment is not closed"},
        {"unclosed CDATA", "<r><![CDATA[ </r>", "CDATA"},
        {"other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", "encoding"},
        {"not UTF-8", "<r>caf\xE9</r>", "not valid UTF-8"},
        {"overlong UTF-8", "<r>\xC0\xAF</r>", "not valid UTF-8"},
        {"control character", std::string("<r>a\x01</r>"), "does not allow"},
        {"NUL byte", std::string("<r>a\0b</r>", 10), "does not allow"},
        {"name starting with a digit", "<1r/>", "name was expected"},
        {"unclosed start tag", "<r a=\"1\"", "not closed"},
    };
    // Each error starts with "line " and contains the expected phrase.
    for (const auto& c : cases) {
        const XmlDocument document = ReadXml(c.document);
        EXPECT_FALSE(document.root) << c.why;
        EXPECT_THAT(document.error, StartsWith("line ")) << c.why;
        EXPECT_THAT(document.error, HasSubstr(c.error)) << c.why;
    }
}

TEST(XmlReaderTest, HostileSizesAreBoundedNotFatal) {
    // Nesting far past any stack a recursive reader would have.
    std::string deep;
    // The error must name the depth, not the end of input, so the depth limit stops reading before
    // the input runs out.
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    XmlDocument document = ReadXml(deep);
    EXPECT_FALSE(document.root);
    EXPECT_THAT(document.error, HasSubstr("nested too deeply"));

    // 50 << 20 is 52,428,800 bytes in one attribute value.
    std::string huge = "<r a=\"" + std::string(50 << 20, 'x') + "\"/>";
    document = ReadXml(huge);
    EXPECT_FALSE(document.root);
    EXPECT_THAT(document.error, HasSubstr("attribute is too long"));

    document = ReadXml("<" + std::string(100000, 'n') + "/>");
    EXPECT_FALSE(document.root);
    EXPECT_THAT(document.error, HasSubstr("name is too long"));

    // Within the bounds, a large text is fine.
    document = ReadXml("<r>" + std::string(10 << 20, 'y') + "</r>");
    // 10 << 20 is 10,485,760 bytes of text, which must be accepted in full.
    ASSERT_TRUE(document.root) << document.error;
    EXPECT_EQ(document.root->text.size(), 10u << 20);

    // mostDepth 2 allows a with b inside it, and rejects a third level.
    XmlLimits shallow;
    shallow.mostDepth = 2;
    EXPECT_TRUE(ReadXml("<a><b/></a>", shallow).root);
    EXPECT_FALSE(ReadXml("<a><b><c/></b></a>", shallow).root);
}

TEST(XmlReaderTest, EveryTruncationOfAnExampleIsAnError) {
    MT_REQUIRE_REALDATA();
    auto bytes = fixtures::ReadFileBytes(fixtures::MhlExamplePath(
        "scenario_02/file_server/A002R2EC/ascmhl/0002_A002R2EC_2020-01-17_143000Z.mhl"));
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(ReadXml(*bytes).root);
    // Up to the last end tag's ">": past it only the final line end can go.
    const size_t end = bytes->rfind('>');
    // At length == end the final '>' is still cut off, so every prefix from the empty one up lacks
    // the root's close and must fail with a message.
    for (size_t length = 0; length <= end; ++length) {
        const XmlDocument document = ReadXml(std::string_view(*bytes).substr(0, length));
        EXPECT_FALSE(document.root) << "cut at " << length;
        EXPECT_FALSE(document.error.empty()) << "cut at " << length;
    }
}

}  // namespace
}  // namespace mt
