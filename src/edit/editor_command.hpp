#pragma once

#include <string>

namespace nordfalk {

/// The editor a sysop expects: $VISUAL, else $EDITOR, else Debian's sensible-editor where
/// it is installed, else vi. A command of the shell, which may carry options ("vim -N").
std::string chosenEditor();

/// How the editor ended.
struct EditorEnd {
    bool exited = false; // by exit, with `status`
    int status = 0;
    int signal = 0; // else killed by this signal
};

/// Starts `editor` on `path` through the shell and waits for it. Ctrl-C and Ctrl-\ belong
/// to the editor meanwhile.
EditorEnd runEditor(const std::string& editor, const std::string& path);

} // namespace nordfalk
