#pragma once

// The UI modules' answers to the layers below them: the save layer's calls
// of the movies' script functions and of the UI input levels reach the
// running UI host (or nothing while none runs), and a language change calls
// the movies once the front end exists.

// Installs the answers once; later calls do nothing.
void InstallUiModuleLinks();

// Calls "_level0._root.gblLanguageChange" with the language number.
void CallLanguageChange(const char* languageNumber);

// The pointer of both remotes, on while a UI module shows a screen.
void SetRemotePointers(bool on);
