// Programs and pages that the installer starts through the shell. The shell
// library is loaded from the system folder when first needed rather than
// imported: the libraries it imports in turn would otherwise be looked for
// beside the installer before its start could limit that search.
#pragma once

namespace lexsetup {

// Opens file with the given parameters (or none), shown normally, with the
// installer's own rights: the repair tool needs them to stop the service.
// False when the shell refused.
bool StartWithInstallerRights(const wchar_t* file, const wchar_t* parameters);

// Opens file (a program, or a web page's address) through the shell of the
// user's desktop, so that it runs with that user's own rights and not with
// the installer's administrator rights; where the desktop's shell cannot be
// asked, as StartWithInstallerRights. COM must be initialised on the
// calling thread.
bool StartForUser(const wchar_t* file);

}  // namespace lexsetup
