// Writes the independent writer's sample dictionaries into a folder, as
// seeds for the fuzz targets: write_samples FOLDER
#include "writers/dictionary_samples.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using namespace lexstore::writers;
    if (argc != 2) {
        std::cerr << "Usage: write_samples FOLDER\n";
        return 2;
    }
    // Every sample range goes into one IP dictionary that each layout writes again.
    std::vector<IpRangeEntry> ranges;
    for (const SampleRange& sample : SampleRanges()) ranges.push_back(sample.range);
    int n = 0;
    for (const NamedLayout& sample : SampleLayouts()) {
        // n counts layouts from 1 and is all that keeps their file names apart: independent-1.dic,
        // independent-ranges-1.dic, then the files of layout 2.
        ++n;
        const std::pair<std::string, std::vector<uint8_t>> files[] = {
            {"independent-" + std::to_string(n) + ".dic", WriteDictionary(SampleEntries(), sample.layout)},
            {"independent-ranges-" + std::to_string(n) + ".dic", WriteIpDictionary(ranges, sample.layout)},
        };
        for (const auto& [name, bytes] : files) {
            std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
            // A failed open and a failed write both leave the stream failed, so the check after
            // the write catches either; the program then stops with 1, where a usage error gives
            // 2.
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::cerr << "write_samples: cannot write " << name << "\n";
                return 1;
            }
        }
    }
    return 0;
}
