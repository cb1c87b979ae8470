#pragma once

#include <string>

// Saving a whole file so that a failure or a crash never leaves it half
// written. The content goes to a temporary file beside it, reaches the disk,
// and then replaces the file in one step. Where replacing would take something
// from the file or cannot be done, the file is written in place instead: when
// it has other hard links, when a new file could not be given its owner and
// group or its extended attributes (a note, an ACL, a security label), or be
// rid of the ACL that its directory gave it, when the directory takes no new
// file or the temporary name would be too long, and on Windows when another
// program holds it open. Standard library and the OS API only.
namespace platform {

// Writes the content to the file at a UTF-8 path, following a link to the file
// it names. True when the whole content was written. False when the path names
// no regular file, when this user may not write the file (the system is asked,
// so the owner's permission bits alone decide nothing), or when the content
// cannot be written. An existing file is then left as it was, but for a write
// in place that the disk fails halfway, and no temporary file, nor a file
// that the save made, is left behind.
bool saveFile(const std::string &path, const std::string &content);

} // namespace platform
