#pragma once
// Texts of the core (paths, messages, captions) are bytes in the locale's
// encoding; the window shows and takes them as QString.

#include <QString>

#include <string>

namespace tallyrook::ui {

inline QString Local(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string LocalBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

}  // namespace tallyrook::ui
