/*
 * Turns an MhlGeneration into hash-list XML and back. Writing goes through XmlLines, which appends
 * indented lines to one string as elements open and close, so Open and Close calls must pair in
 * nesting order. Helpers emit the creator, the process and each entry, with file and folder
 * entries merged into one walk order first. Reading parses the text with ReadXml and hands the
 * root to a GenerationReader, whose methods walk required and optional children in the MHL
 * namespace, fill the generation and keep the first failure with its line. The process and action
 * tables serve both directions, so a name missing from one is written empty and refused on
 * reading.
 */
#include "ascmhl/mhl_generation.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "ascmhl/mhl_dates.h"
#include "ascmhl/mhl_text.h"
#include "ascmhl/xml_reader.h"

namespace mt {

namespace {

// ProcessName looks the enum up here when writing, and ReadProcess searches the texts when
// reading.
constexpr std::array<std::pair<MhlProcess, std::string_view>, 3> kProcesses = {{
    {MhlProcess::InPlace, "in-place"},
    {MhlProcess::Transfer, "transfer"},
    {MhlProcess::Flatten, "flatten"},
}};

constexpr std::array<std::pair<HashAction, std::string_view>, 3> kActions = {{
    {HashAction::Original, "original"},
    {HashAction::Verified, "verified"},
    {HashAction::Failed, "failed"},
}};

// Writes the lines of a document, each element on its own line, indented two blanks a level.
class XmlLines {
public:
    // Raises the depth so children indent one level deeper. Attributes must carry their leading
    // blank, as Attr builds them.
    void Open(std::string_view name, std::string_view attributes = {}) {
        Indent();
        out_ += '<';
        out_ += name;
        out_ += attributes;
        out_ += ">\n";
        ++depth_;
    }
    void Close(std::string_view name) {
        // Lowered before Indent so the closing tag lines up with its opening tag. Each Close must
        // follow its own Open.
        --depth_;
        Indent();
        out_ += "</";
        out_ += name;
        out_ += ">\n";
    }
    // <name attributes>text</name>, the text made safe and escaped here.
    void Leaf(std::string_view name, std::string_view text, std::string_view attributes = {}) {
        Indent();
        out_ += '<';
        out_ += name;
        out_ += attributes;
        out_ += '>';
        out_ += EscapeXmlText(MhlPathText(text));
        out_ += "</";
        out_ += name;
        out_ += ">\n";
    }
    // Written as given, with no indent or escaping, as the XML declaration needs.
    void Raw(std::string_view line) {
        out_ += line;
        out_ += '\n';
    }
    // Moves the text out, leaving the writer's content unspecified, so call it once at the end.
    std::string Take() { return std::move(out_); }

private:
    void Indent() { out_.append(2 * depth_, ' '); }
    std::string out_;
    size_t depth_ = 0;
};

// ` name="value"`, the value made safe and escaped.
std::string Attr(std::string_view name, std::string_view value) {
    std::string text = " ";
    text += name;
    text += "=\"";
    text += EscapeXmlAttribute(MhlPathText(value));
    text += '"';
    return text;
}

std::string DateAttr(std::string_view name, const std::optional<TimePoint>& date) {
    // An absent date gives no attribute at all rather than an empty one.
    return date ? Attr(name, MhlDateText(*date)) : std::string();
}

// What the schema takes as an e-mail address: something, "@", a name without ".", ".",
// something.
bool LooksLikeEmail(std::string_view text) {
    const size_t at = text.find('@');
    if (at == 0 || at == std::string_view::npos) return false;
    const std::string_view domain = text.substr(at + 1);
    const size_t dot = domain.find('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size() &&
           domain.substr(0, dot).find('@') == std::string_view::npos;
}

// The hashes of one entry in the schema's order, one per algorithm.
template <typename Hash>
std::vector<const Hash*> InSchemaOrder(const std::vector<Hash>& hashes) {
    // The first hash met per algorithm is kept, then stable_sort orders them by the enum's value,
    // so the schema's order is the enum's declaration order. The pointers point into hashes and
    // stay valid only while that vector is unchanged.
    std::vector<const Hash*> chosen;
    for (const Hash& hash : hashes) {
        const bool seen = std::any_of(chosen.begin(), chosen.end(), [&](const Hash* other) {
            return other->algorithm == hash.algorithm;
        });
        if (!seen) chosen.push_back(&hash);
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](const Hash* a, const Hash* b) {
        return static_cast<int>(a->algorithm) < static_cast<int>(b->algorithm);
    });
    return chosen;
}

void WriteFolderHashes(XmlLines& lines, const std::vector<MhlDirectoryHash>& hashes) {
    const auto ordered = InSchemaOrder(hashes);
    // Both <content> and <structure> list the same algorithms in the same order, which
    // ReadFolderHashes relies on when pairing them back up.
    for (const bool content : {true, false}) {
        lines.Open(content ? "content" : "structure");
        for (const MhlDirectoryHash* hash : ordered) {
            lines.Leaf(AlgorithmName(hash->algorithm), content ? hash->content : hash->structure,
                       DateAttr("hashdate", hash->hashDate));
        }
        lines.Close(content ? "content" : "structure");
    }
}

void WriteFileEntry(XmlLines& lines, const MhlFileEntry& file) {
    lines.Open("hash");
    std::string attributes;
    // Size and both dates are attributes of <path>, not of <hash>, and each is left out when
    // unset.
    if (file.size) attributes += Attr("size", std::to_string(*file.size));
    attributes += DateAttr("creationdate", file.creationDate);
    attributes += DateAttr("lastmodificationdate", file.lastModificationDate);
    lines.Leaf("path", file.path, attributes);
    for (const MhlFileHash* hash : InSchemaOrder(file.hashes)) {
        std::string hashAttributes;
        // An unset action or date leaves its attribute out.
        if (hash->action) hashAttributes += Attr("action", ActionName(*hash->action));
        hashAttributes += DateAttr("hashdate", hash->hashDate);
        lines.Leaf(AlgorithmName(hash->algorithm), hash->value, hashAttributes);
    }
    lines.Close("hash");
}

void WriteDirectoryEntry(XmlLines& lines, const MhlDirectoryEntry& directory) {
    lines.Open("directoryhash");
    lines.Leaf("path", directory.path,
               DateAttr("creationdate", directory.creationDate) +
                   DateAttr("lastmodificationdate", directory.lastModificationDate));
    WriteFolderHashes(lines, directory.hashes);
    lines.Close("directoryhash");
}

// ---- reading

std::string_view Trimmed(std::string_view text) {
    // Strips spaces, tabs and line breaks at both ends; all-blank text gives an empty view.
    const size_t first = text.find_first_not_of(" \t\n\r");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\n\r");
    return text.substr(first, last - first + 1);
}

// Reads one document's parts, keeping the first error with the line it was met on.
class GenerationReader {
public:
    std::optional<MhlGeneration> Read(const XmlElement& root) {
        if (root.name != "hashlist" || root.ns != kMhlNamespace) {
            return Fail(root, "the document is no ASC MHL hash list (<" + root.name +
                                  "> in namespace \"" + root.ns + "\")");
        }
        const std::string* version = root.Attribute("version");
        // Blanks around the version are tolerated, but the value must be exactly "2.0".
        if (!version || Trimmed(*version) != "2.0") {
            return Fail(root, "the hash list is not of version 2.0");
        }
        MhlGeneration generation;
        // Both are looked up before either is read, so when both are missing the error names
        // <creatorinfo>, since Fail keeps only the first message.
        const XmlElement* creator = Required(root, "creatorinfo");
        const XmlElement* process = Required(root, "processinfo");
        if (!creator || !process || !ReadCreator(*creator, generation.creator) ||
            !ReadProcess(*process, generation)) {
            return std::nullopt;
        }
        // <hashes> is optional; without it the generation has no entries. Children in another
        // namespace or with an unknown name are skipped.
        if (const XmlElement* hashes = Child(root, "hashes")) {
            for (const XmlElement& entry : hashes->children) {
                if (entry.ns != kMhlNamespace) continue;
                if (entry.name == "hash") {
                    // The entry is added before it is filled. On failure the whole generation is
                    // dropped, so a half-read entry never reaches the caller.
                    if (!ReadFileEntry(entry, generation.files.emplace_back())) return std::nullopt;
                } else if (entry.name == "directoryhash") {
                    if (!ReadDirectoryEntry(entry, generation.directories.emplace_back())) {
                        return std::nullopt;
                    }
                }
            }
        }
        return generation;
    }

    const std::string& error() const { return error_; }

private:
    // Returns nullopt_t so a method returning an optional can return Fail(...) directly. Later
    // failures leave the first message in place.
    std::nullopt_t Fail(const XmlElement& where, const std::string& what) {
        if (error_.empty()) error_ = "line " + std::to_string(where.line) + ": " + what;
        return std::nullopt;
    }

    // Takes the first matching child in the MHL namespace; a repeated element after it is ignored.
    static const XmlElement* Child(const XmlElement& parent, std::string_view name) {
        for (const XmlElement& child : parent.children) {
            if (child.name == name && child.ns == kMhlNamespace) return &child;
        }
        return nullptr;
    }

    // The error is charged to the parent's line, since the missing child has none.
    const XmlElement* Required(const XmlElement& parent, std::string_view name) {
        const XmlElement* child = Child(parent, name);
        if (!child) Fail(parent, "<" + parent.name + "> has no <" + std::string(name) + ">");
        return child;
    }

    bool Date(const XmlElement& where, std::string_view text, TimePoint& date) {
        auto read = ReadMhlDate(Trimmed(text));
        if (!read) {
            // At most 64 characters of the bad text are quoted, so a long value keeps the message
            // short.
            Fail(where, "\"" + std::string(text.substr(0, 64)) + "\" is no date");
            return false;
        }
        date = *read;
        return true;
    }

    bool DateAttribute(const XmlElement& element, std::string_view name,
                       std::optional<TimePoint>& date) {
        const std::string* text = element.Attribute(name);
        // An absent attribute is no error and leaves date as it was.
        if (!text) return true;
        TimePoint read;
        if (!Date(element, *text, read)) return false;
        date = read;
        return true;
    }

    bool ReadCreator(const XmlElement& element, MhlCreatorInfo& creator) {
        const XmlElement* date = Required(element, "creationdate");
        const XmlElement* host = Required(element, "hostname");
        const XmlElement* tool = Required(element, "tool");
        // Only the date is parsed; host and tool names are kept as their text stands, untrimmed.
        if (!date || !host || !tool || !Date(*date, date->text, creator.creationDate)) {
            return false;
        }
        creator.hostName = host->text;
        creator.toolName = tool->text;
        if (const std::string* version = tool->Attribute("version")) creator.toolVersion = *version;
        // Every author is kept in order, but for a repeated location or comment only the last one
        // stays.
        for (const XmlElement& child : element.children) {
            if (child.ns != kMhlNamespace) continue;
            if (child.name == "author") {
                MhlAuthor& author = creator.authors.emplace_back();
                author.name = child.text;
                if (const std::string* v = child.Attribute("email")) author.email = *v;
                if (const std::string* v = child.Attribute("phone")) author.phone = *v;
                if (const std::string* v = child.Attribute("role")) author.role = *v;
            } else if (child.name == "location") {
                creator.location = child.text;
            } else if (child.name == "comment") {
                creator.comment = child.text;
            }
        }
        return true;
    }

    bool ReadProcess(const XmlElement& element, MhlGeneration& generation) {
        const XmlElement* process = Required(element, "process");
        if (!process) return false;
        // Matched exactly after trimming, so "Transfer" with a capital is refused.
        const std::string_view name = Trimmed(process->text);
        auto known = std::find_if(kProcesses.begin(), kProcesses.end(),
                                  [&](const auto& p) { return p.second == name; });
        if (known == kProcesses.end()) {
            Fail(*process, "\"" + std::string(name.substr(0, 64)) + "\" is no process");
            return false;
        }
        generation.process = known->first;
        // <roothash> and <ignore> are both optional; pattern texts are kept untrimmed.
        if (const XmlElement* root = Child(element, "roothash")) {
            if (!ReadFolderHashes(*root, generation.rootHashes)) return false;
        }
        if (const XmlElement* ignore = Child(element, "ignore")) {
            for (const XmlElement& pattern : ignore->children) {
                if (pattern.name == "pattern" && pattern.ns == kMhlNamespace) {
                    generation.ignorePatterns.push_back(pattern.text);
                }
            }
        }
        return true;
    }

    // The hash elements inside a <content> or <structure>: algorithm, text, element.
    bool ReadHashElements(const XmlElement& container,
                          std::vector<std::pair<HashAlgorithm, const XmlElement*>>& found) {
        for (const XmlElement& child : container.children) {
            if (child.ns != kMhlNamespace) continue;
            // A child whose name AlgorithmNamed does not know is passed over, but a known
            // algorithm whose text DigestOfText refuses stops the whole read.
            auto algorithm = AlgorithmNamed(child.name);
            if (!algorithm) continue;
            if (!DigestOfText(*algorithm, Trimmed(child.text))) {
                Fail(child, "\"" + std::string(Trimmed(child.text).substr(0, 100)) + "\" is no " +
                                child.name + " digest");
                return false;
            }
            found.emplace_back(*algorithm, &child);
        }
        return true;
    }

    bool ReadFolderHashes(const XmlElement& element, std::vector<MhlDirectoryHash>& hashes) {
        const XmlElement* content = Required(element, "content");
        const XmlElement* structure = Required(element, "structure");
        std::vector<std::pair<HashAlgorithm, const XmlElement*>> contents, structures;
        if (!content || !structure || !ReadHashElements(*content, contents) ||
            !ReadHashElements(*structure, structures)) {
            return false;
        }
        // Each content hash is paired with the first structure hash of the same algorithm. Only
        // the content element's hashdate is read.
        for (const auto& [algorithm, contentElement] : contents) {
            const HashAlgorithm wanted = algorithm;
            auto match = std::find_if(structures.begin(), structures.end(),
                                      [&](const auto& s) { return s.first == wanted; });
            if (match == structures.end()) {
                Fail(*contentElement, "a content hash without its structure hash");
                return false;
            }
            MhlDirectoryHash& hash = hashes.emplace_back();
            hash.algorithm = algorithm;
            hash.content = Trimmed(contentElement->text);
            hash.structure = Trimmed(match->second->text);
            if (!DateAttribute(*contentElement, "hashdate", hash.hashDate)) return false;
        }
        // Catches structures left unpaired. For example, content with xxh64 alone and structure
        // with xxh64 and md5 pass the loop, but the counts 1 and 2 differ.
        if (structures.size() != contents.size()) {
            Fail(*structure, "a structure hash without its content hash");
            return false;
        }
        return true;
    }

    bool ReadPath(const XmlElement& entry, const XmlElement*& path) {
        path = Required(entry, "path");
        if (!path) return false;
        // Only a path of zero characters is refused; a path of blanks passes.
        if (path->text.empty()) {
            Fail(*path, "an empty path");
            return false;
        }
        return true;
    }

    bool ReadFileEntry(const XmlElement& element, MhlFileEntry& file) {
        const XmlElement* path;
        if (!ReadPath(element, path)) return false;
        file.path = path->text;
        // The size is optional. When given, it must be a plain decimal that fits in 64 bits.
        if (const std::string* size = path->Attribute("size")) {
            const std::string_view digits = Trimmed(*size);
            uint64_t value = 0;
            // from_chars takes no sign, blank or base prefix, and it fails past the uint64 range.
            // The end check refuses trailing text: "12a" reads 12 but stops short.
            auto [end, problem] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (problem != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
                Fail(*path, "\"" + std::string(digits.substr(0, 64)) + "\" is no size");
                return false;
            }
            file.size = value;
        }
        if (!DateAttribute(*path, "creationdate", file.creationDate) ||
            !DateAttribute(*path, "lastmodificationdate", file.lastModificationDate)) {
            return false;
        }
        std::vector<std::pair<HashAlgorithm, const XmlElement*>> hashes;
        if (!ReadHashElements(element, hashes)) return false;
        // A file needs at least one hash in a known algorithm.
        if (hashes.empty()) {
            Fail(element, "the file " + file.path.substr(0, 200) + " has no hash");
            return false;
        }
        for (const auto& [algorithm, hashElement] : hashes) {
            MhlFileHash& hash = file.hashes.emplace_back();
            hash.algorithm = algorithm;
            hash.value = Trimmed(hashElement->text);
            // The action is optional, but when given it must match a name in kActions after
            // trimming.
            if (const std::string* action = hashElement->Attribute("action")) {
                const std::string_view name = Trimmed(*action);
                auto known = std::find_if(kActions.begin(), kActions.end(),
                                          [&](const auto& a) { return a.second == name; });
                if (known == kActions.end()) {
                    Fail(*hashElement, "\"" + std::string(name.substr(0, 64)) + "\" is no action");
                    return false;
                }
                hash.action = known->first;
            }
            if (!DateAttribute(*hashElement, "hashdate", hash.hashDate)) return false;
        }
        return true;
    }

    bool ReadDirectoryEntry(const XmlElement& element, MhlDirectoryEntry& directory) {
        const XmlElement* path;
        if (!ReadPath(element, path)) return false;
        directory.path = path->text;
        // && stops at the first failing part, so the dates are checked before the folder hashes
        // and only the first error is kept.
        return DateAttribute(*path, "creationdate", directory.creationDate) &&
               DateAttribute(*path, "lastmodificationdate", directory.lastModificationDate) &&
               ReadFolderHashes(element, directory.hashes);
    }

    std::string error_;
};

}  // namespace

std::string_view ProcessName(MhlProcess process) {
    for (const auto& [each, name] : kProcesses) {
        if (each == process) return name;
    }
    // An enum value that is missing from the table gives an empty name.
    return {};
}

std::string_view ActionName(HashAction action) {
    for (const auto& [each, name] : kActions) {
        if (each == action) return name;
    }
    return {};
}

bool WalkOrderBefore(std::string_view a, std::string_view b) {
    while (true) {
        const size_t aSlash = a.find('/');
        const size_t bSlash = b.find('/');
        const std::string_view aName = a.substr(0, aSlash);
        const std::string_view bName = b.substr(0, bSlash);
        // Differing names at the same depth decide the order by byte comparison, so "B" comes
        // before "a".
        if (aName != bName) return aName < bName;
        // The same name: whichever goes on below it is inside the other, and comes first.
        if (aSlash == std::string_view::npos || bSlash == std::string_view::npos) {
            // "Clips/a.mov" against "Clips": a still has a slash and b has ended, so the result is
            // true; swapped, it is false. Equal paths run until both end and give false, as a
            // strict ordering needs.
            return aSlash != std::string_view::npos && bSlash == std::string_view::npos;
        }
        a.remove_prefix(aSlash + 1);
        b.remove_prefix(bSlash + 1);
    }
}

std::string WriteGenerationXml(const MhlGeneration& generation) {
    XmlLines lines;
    lines.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // The default namespace on the root puts every element in kMhlNamespace, which the reader
    // checks each element against.
    lines.Open("hashlist", " version=\"2.0\" xmlns=\"" + std::string(kMhlNamespace) + "\"");

    const MhlCreatorInfo& creator = generation.creator;
    lines.Open("creatorinfo");
    lines.Leaf("creationdate", MhlDateText(creator.creationDate));
    lines.Leaf("hostname", creator.hostName);
    // An empty version gives no attribute.
    lines.Leaf("tool", creator.toolName,
               creator.toolVersion.empty() ? std::string() : Attr("version", creator.toolVersion));
    for (const MhlAuthor& author : creator.authors) {
        std::string attributes;
        // An address that the check refuses is dropped rather than written.
        if (LooksLikeEmail(author.email)) attributes += Attr("email", author.email);
        if (!author.phone.empty()) attributes += Attr("phone", author.phone);
        if (!author.role.empty()) attributes += Attr("role", author.role);
        lines.Leaf("author", author.name, attributes);
    }
    if (!creator.location.empty()) lines.Leaf("location", creator.location);
    if (!creator.comment.empty()) lines.Leaf("comment", creator.comment);
    lines.Close("creatorinfo");

    lines.Open("processinfo");
    lines.Leaf("process", ProcessName(generation.process));
    // Empty <roothash> and <ignore> are left out entirely, not written as empty elements.
    if (!generation.rootHashes.empty()) {
        lines.Open("roothash");
        WriteFolderHashes(lines, generation.rootHashes);
        lines.Close("roothash");
    }
    if (!generation.ignorePatterns.empty()) {
        lines.Open("ignore");
        for (const std::string& pattern : generation.ignorePatterns) lines.Leaf("pattern", pattern);
        lines.Close("ignore");
    }
    lines.Close("processinfo");

    // <hashes> is written only when there is at least one entry.
    if (!generation.files.empty() || !generation.directories.empty()) {
        // Files and folders in one walk order: a folder's entry after everything in it.
        struct Entry {
            std::string_view path;
            const MhlFileEntry* file;
            const MhlDirectoryEntry* directory;
        };
        std::vector<Entry> entries;
        entries.reserve(generation.files.size() + generation.directories.size());
        for (const MhlFileEntry& file : generation.files)
            entries.push_back({file.path, &file, nullptr});
        for (const MhlDirectoryEntry& directory : generation.directories) {
            entries.push_back({directory.path, nullptr, &directory});
        }
        // stable_sort keeps a file before a folder of the same path, and keeps duplicates in their
        // given order, because WalkOrderBefore puts neither of two equal paths first. The Entry
        // views point into generation, which must outlive this loop.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return WalkOrderBefore(a.path, b.path);
        });
        lines.Open("hashes");
        for (const Entry& entry : entries) {
            if (entry.file)
                WriteFileEntry(lines, *entry.file);
            else
                WriteDirectoryEntry(lines, *entry.directory);
        }
        lines.Close("hashes");
    }
    lines.Close("hashlist");
    return lines.Take();
}

MhlGenerationRead ReadGenerationXml(std::string_view document) {
    MhlGenerationRead result;
    // A parse failure reports ReadXml's error and never reaches the reader.
    XmlDocument xml = ReadXml(document);
    if (!xml.root) {
        result.error = xml.error;
        return result;
    }
    GenerationReader reader;
    result.generation = reader.Read(*xml.root);
    // The error is copied only on failure, so it stays empty whenever generation is set.
    if (!result.generation) result.error = reader.error();
    return result;
}

}  // namespace mt
