#pragma once

#include <QString>

// Local path of a file chosen in the user interface. File dialogs hand over
// "file:///..." URLs: on Linux the path keeps its leading "/", on Windows the
// URL's path starts with a drive letter, and percent escapes ("%20") are
// decoded. A text without the "file:" scheme is taken as a path already.
QString fileUrlToLocalPath(const QString &url);

// What a file is taken for: the text after the last "." of its name,
// case-sensitive ("update.BIN" is no ".bin"); empty without a dot.
QString fileExtension(const QString &path);
