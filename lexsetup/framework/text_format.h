// printf-style formatting of UTF-16 text, for the few forms the installer
// shows: each %s takes the next argument, %% gives one %.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace lexsetup {

// A %s beyond the arguments gives nothing; any other % sequence is copied as
// it stands. Arguments are inserted as they are, never read as forms.
std::u16string FormatText(std::u16string_view format, std::initializer_list<std::u16string_view> arguments);

}  // namespace lexsetup
