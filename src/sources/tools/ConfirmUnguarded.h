#pragma once
// The question before mkvpropedit writes into a Matroska file of which nothing could be kept to
// put it back after a failed run (why says what stood in the way): true writes anyway. Every
// caller that writes with mkvpropedit hands one on; without one such a file is not written.
#include <QString>

#include <functional>

using TConfirmUnguarded = std::function<bool(const QString &file, const QString &why)>;
