#pragma once
// One media folder and its catalogue: the folder "OMFI MediaFiles" at the top of a volume, one
// of the volume's MXF media folders ("Avid MediaFiles/MXF/1"), or a folder of media files that
// the user added. It locates and judges the folder and its media database when made, reads its
// media files into MediaFiles (from the database, then file by file), answers which projects it
// holds, and sifts them into folders of their own. Only finding the folder and reading a
// file's project differ between the kinds.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/media_file.h"
#include "catalogue/media_names.h"
#include "mediafolder/dict_extension.h"

namespace mt {

class CatalogueReading;

// The layout of a media folder: "OMFI MediaFiles" (each file's project from its trailer or
// resource, a folder's projects named with the folder in brackets) or MXF (each file's project
// from its header, under the project's plain name, so that one project spread over several
// folders is one).
enum class MediaFolderKind { Omfi, Mxf };

class Tarnwicker : public Worker {
public:
    // isFolder false: item is a mounted volume; true: item is a media folder the user added,
    // read as an MXF media folder when it holds .mxf files. Runs the checks, which leave their
    // verdict in error.
    Tarnwicker(std::optional<FolderItem> item, bool isFolder);
    // The MXF media folder mxfFolder of volume (FindMxfMediaFolders).
    Tarnwicker(FolderItem volume, FolderItem mxfFolder);
    ~Tarnwicker() override;

    // Locates and judges the media database: "no OMFI MediaFolder", "no Media Database",
    // "cannot read database" (also for a database of a layout the reader does not know) or
    // "database not up to date" in error; empty when usable.
    void CheckMediaFolder();
    // Replaces the catalogue: the database's records, then the folder scan of the media
    // folder and its "_sifted" subfolders, which adds only what the records do not list
    // (each file is catalogued once). A record whose file is no longer in the media folder
    // but in one of its "_sifted" folders is that sifted file (JoinSiftedRecords); only the
    // records whose files are nowhere make the folder "files missing". Without a database
    // file, or with one whose layout the reader does not know, the folder scan alone.
    void ReadDatabase();
    // Scans the "_sifted" subfolders, and the media folder itself first when asked, having
    // put back beside its file each sidecar that an interrupted move left apart from it
    // (repairlines says what it did). mediaListing: the media folder's listing when the caller
    // has it. True when the repair moved a sidecar.
    bool ReadFolders(bool includeMediaFolder, const std::vector<DirEntry>* mediaListing = nullptr);
    // Catalogues the media files lying directly in folder, each under the project read from
    // it followed by the folder's name in brackets (the project's plain name for the files of
    // an MXF media folder itself); every such project enters projectdict.
    // In the media folder, files that the database's records name (ignoring letter case) are
    // left to those records. Appends; clears nothing. The facts of each file (size, date,
    // metadata) are taken in the same pass that reads its trailer.
    void ReadAFolder(const std::optional<FolderItem>& folder,
                     const std::vector<DirEntry>* listing = nullptr);
    // Takes the facts of every member afresh, one look at each file, without reading the
    // catalogue again: what a scan does for a folder it does not read again.
    void RefreshFacts();
    // How many files the read of the catalogue running now (or the last) has looked at so far:
    // for the status line while a slow volume is read. Asked on the thread that reads.
    size_t FilesSoFar() const { return looked_.load(std::memory_order_relaxed); }
    // The project names of the folder, sorted ignoring letter case.
    std::vector<Bytes> GetProjectList();
    // The members of the project (ignoring letter case); every member for the empty name.
    MediaFileList GetFilesForProject(const Bytes& name);
    // The members of each project (ignoring letter case), in one pass over the catalogue.
    // Unlike GetFilesForProject, the empty name gives only the members whose project is
    // empty: this is how projects are built and sifted.
    // totals, when given (one per name), gets each member added on the way: a project's
    // figures then cost no second look at its members, which lie all over memory.
    std::vector<MediaFileList> GetFilesForProjects(const std::vector<Bytes>& names,
                                                   std::vector<MemberTotals>* totals = nullptr);
    // Sifts every project of the folder that is not sifted yet into its own folder.
    void Sift();
    // The volume's name; empty for a folder that the user added.
    std::string Name() const;
    // What the row of this folder is called: the volume's name for its "OMFI MediaFiles", the
    // colon path for an MXF media folder ("Media:Avid MediaFiles:MXF:1"), the path of a folder
    // that the user added.
    std::string DisplayName() const;
    bool Scanned() const { return pscanned; }
    void Scanned(bool value) { pscanned = value; }
    // "<DisplayName> - <database count> Files <size>[ - <error>]".
    std::string DumpStatus();

    std::optional<FolderItem> myvolume;
    std::optional<FolderItem> mediafolder;
    std::optional<FolderItem> databasefile;
    int32_t databasecount = 0;
    bool databaseLittleEndian = false;
    // False for a database whose layout the reader does not know: it is never read.
    bool databaseKnownLayout = true;
    MediaFolderKind kind = MediaFolderKind::Omfi;
    std::string error;
    CaseInsensitiveDictionary projectdict;
    // What the last read put right in the media folder's tree (sidecars put back beside their
    // files), for the log; empty when nothing was amiss.
    std::vector<std::string> repairlines;

private:
    void CheckVolume();
    // Of the first records members (the database's), each whose file is missing from the
    // media folder but lies in a "_sifted" folder (the member made by the scan of that folder,
    // found by its name, preferring the folder of the record's own project) is joined to that
    // member: the member takes the record's ids (a bin finds the file where it is) and the
    // record leaves the catalogue, and with it a project of the database that no member holds
    // any more. Returns how many records' files are missing still.
    size_t JoinSiftedRecords(size_t records);
    // Puts sidecars back beside their files (ReuniteSidecars) while holding the media folder
    // against other processes; true when one was moved.
    bool RepairTree(const std::vector<DirEntry>& mediaListing,
                    const std::vector<FolderItem>& sifted,
                    const std::vector<std::vector<DirEntry>>& siftedListings);
    bool pscanned = false;
    // Where the members found in the "_sifted" folders start in MediaFiles, after a read.
    size_t siftedFrom_ = 0;
    // Counted by the gather's threads as each file's facts come in.
    std::atomic<size_t> looked_{0};
    // How the catalogue is read fast; what the last read recorded.
    const std::unique_ptr<CatalogueReading> reading_;
};

using TarnwickerPtr = std::shared_ptr<Tarnwicker>;

}  // namespace mt
