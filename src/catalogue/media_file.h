#pragma once
// One media file on disk: its name, its project, its mob identifier when it comes from the
// media database, and the result of its last move or copy.
//
// Threads: a member belongs to the thread that reads its catalogue, with two exceptions made
// safe by keeping to different members: a scan's gather writes the facts of different members
// from several threads at once, and a refill of the file list reads members from several
// threads while nobody changes them.

#include <optional>
#include <string>

#include "catalogue/mob_id.h"
#include "catalogue/sifted_folder_finder.h"
#include "catalogue/worker.h"
#include "platform/file_facts.h"
#include "platform/folder_item.h"

namespace mt {

class MediaFile : public Worker {
public:
    // Data fork plus resource fork in bytes; 0 when there is no file. What the scan that made
    // the record saw (facts); read from the disk at every call for a record without facts.
    double GetSize() override;
    std::string GetSizeString() { return MegaString(GetSize()); }
    Bytes GetName() const;
    // The creation date; none when the file does not exist. From facts, like GetSize.
    std::optional<TimePoint> GetDate() const;
    std::string GetDateString() const;
    // Whether the file exists; from facts, like GetSize.
    bool FileExists() const;
    // The volume's name for a file in or below a media folder ("OMFI MediaFiles", or one
    // inside "Avid MediaFiles:MXF"), else the colon path of the folder that holds the file.
    std::string GetVolume() const;
    const std::string& GetInformationSource() const { return informationsource; }

    // The project name stored in the file itself, or the empty text. Reads only the trailer
    // (or, for Sound Designer II files, one resource; for an .mxf file, its header); never
    // writes.
    Bytes GetProjectFromFile() const;
    // The same from what a scan gathered: facts (for the type code) and what the trailer
    // reader gave on the data fork (nullopt when it gave nothing or the fork did not open).
    // Only a Sound Designer II file without a trailer is read again, for its resource.
    Bytes ProjectFromGathered(const FileFacts& gathered, const std::optional<Bytes>& trailer) const;

    // The name of the folder its sift goes to: the project as the database or the file
    // itself names it, then "_sifted".
    Bytes SiftedFolderName() const;

    // Moves a file lying directly in a media folder into its project's "_sifted" folder, or
    // into the folder there whose name differs from that only in letter case.
    void SiftFile();
    // The same, finding the folder through folders (a batch lists each media folder once).
    void SiftFile(SiftedFolderFinder& folders);
    // Moves a file from a folder inside a media folder back into the media folder.
    void UnsiftFile();
    // The same, with the folders of a batch listed once (listings).
    void UnsiftFile(FolderListings& listings);
    // Copies the file into target, creating target when it does not exist; progress, when
    // given, is told after each piece of the data.
    // check, when given, sees every byte and decides whether the copy gets its name
    // (FolderItem::CopyFileTo).
    void CopyFile(const FolderItem& target, const CopyProgress& progress = {},
                  CopyCheck* check = nullptr);
    // Where SiftFile, UnsiftFile and CopyFile would put the file, as the catalogue sees it
    // now; none where they would move or copy nothing (no file, a file the scan found
    // missing, a file not where the command takes it from, a media database).
    std::optional<std::string> SiftDestination(SiftedFolderFinder& folders) const;
    std::optional<std::string> UnsiftDestination() const;
    std::optional<std::string> CopyDestination(const FolderItem& target) const;
    // Each of the four sets error: empty when done or when there was nothing to do, else a
    // message ending in " " and the source's path (naming the target before it where the
    // failure lay there). Nothing is ever overwritten. A file that the scan saw and that is
    // gone when its turn comes is an error ("Error 101: File not found."); a media database
    // is never moved. After a move the facts say the file is no longer where the record
    // names it.

    Bytes filename;
    // The project as the lists show it; for a file found by the folder scan, the project
    // read from the file followed by the scanned folder's name in brackets.
    Bytes project;
    // For a file found by the folder scan, the project read from the file itself (which
    // names its sifted folder); nullopt where project is that already (database records).
    std::optional<Bytes> fileproject;
    Bytes premob;
    Bytes postmob;
    // The mob id as numbers, which a bin holds in its own byte order: from the database's 8
    // bytes read in the database's byte order, or from an MXF file's own UMID. None when
    // neither gave one.
    std::optional<MobIdPair> mobid;
    std::optional<FolderItem> file;
    // What the scan that made this record saw of its file, for status lines and rows: a
    // picture of that moment, not a promise. The commands ask the disk. None for a record
    // made otherwise, whose questions go to the disk.
    std::optional<FileFacts> facts;
    std::string error;
    // Where the last move or copy put the file; empty when it moved or copied nothing.
    std::string landed;
    std::string informationsource;
    bool online = false;

private:
    void NoteMoved(const FolderItem& target);
};

// The two figures of a status line over some files: how many exist, and their size.
struct MemberTotals {
    int onDisk = 0;
    double size = 0;
    void Add(MediaFile& member) {
        if (member.FileExists()) ++onDisk;
        size += member.GetSize();
    }
};

}  // namespace mt
