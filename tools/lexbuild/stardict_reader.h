// Reader of a StarDict dictionary: the .ifo file that describes it, the
// .idx of its words, the .dict text and the .syn of its synonyms.
#pragma once

#include "lexbuild/source_readers.h"

#include <string>
#include <string_view>

namespace lexbuild {

class PieceSource;

// Reads the dictionary whose .ifo file is ifoPath, with the files beside
// it of the same name: .idx (or .idx.gz), .dict.dz (or .dict), and .syn
// when there is one. Each word of the .idx is an entry; each synonym of the
// .syn is one more key of the entry it names. Offsets in the .idx are 32
// or 64 bits wide, as the .ifo's idxoffsetbits says. Each entry's text is
// made of the text fields of its record, one to a line: the types the
// .ifo's sametypesequence gives, or those the record marks itself. A word
// listed more than once is treated as duplicates says. The .ifo's
// bookname, website and description become the source's description.
// Problems name the .ifo line, or the entry of the .idx or .syn.
bool ReadStardictDictionary(const std::string& ifoPath, PieceSource* dictionary, InputErrors* errors,
                            Duplicates duplicates = Duplicates::Merge);

// Appends the text fields of one record, one to a line. types is the
// sametypesequence, or empty for a record that marks the type of each
// field. A record cut short gives what it holds.
void AppendStardictText(std::string_view types, std::string_view record, std::string* text);

}  // namespace lexbuild
