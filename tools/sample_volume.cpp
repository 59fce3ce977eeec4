// Writes a small sample volume for trying MacTarnwick by hand:
//   DIR/Media/OMFI MediaFiles   media files of the projects Spot30 and Trailer, the databases
//   DIR/Media/Avid MediaFiles/MXF/1
//                               today's media: MXF files of Spot30 and Interviews, a database
//   DIR/Scene 12.avb            a bin that uses three of them
//   DIR/Other                   loose media files, for "--folder"

#include <cstdio>
#include <string>

#include "fixtures/media_files.h"
#include "fixtures/volume_builder.h"

using namespace mt::fixtures;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mactarnwick-sample-volume DIR\n");
        return 2;
    }
    const std::string root = MakeFolder(argv[1]);
    const TestVolume volume =
        BuildVolume(root, "Media",
                    {{.files = {{"Spot30 V1 01.omf", "Spot30", 3 << 20},
                                {"Spot30 A1 01.omf", "Spot30", 1 << 20},
                                {"Spot30 V1 02.omf", "Spot30", 2 << 20},
                                {"Trailer V1 01.omf", "Trailer", 4 << 20},
                                {"Trailer A1 01.omf", "Trailer", 1 << 20}}},
                     {.path = "Avid MediaFiles/MXF/1",
                      .files = {{"Spot30 V1 03.mxf", "Spot30", 2 << 20, true},
                                {"Spot30 A1 03.mxf", "Spot30", 1 << 20},
                                {"Interview V1 01.mxf", "Interviews", 3 << 20}},
                      .database = Database::LittleEndian,
                      .firstMobId = 100,
                      .format = FileFormat::Mxf}});
    // The editing system keeps a second database beside the first; MacTarnwick only counts it.
    WriteFileBytes(volume.MediaPath("msmMMOB.mdb"), Payload(4096));
    WriteBinUsing(
        root + "/Scene 12.avb", volume,
        {"Spot30 V1 01.omf", "Spot30 V1 02.omf", "Trailer V1 01.omf", "Spot30 V1 03.mxf"});
    const std::string other = MakeFolder(root + "/Other");
    WriteMediaFile(other + "/Interview 01.wav", "Interviews", 1 << 20);
    WriteMediaFile(other + "/Interview 02.wav", "Interviews", 1 << 20);
    std::printf("Sample volume: %s/Media\nSample bin:    %s/Scene 12.avb\nLoose folder:  %s\n",
                root.c_str(), root.c_str(), other.c_str());
    return 0;
}
