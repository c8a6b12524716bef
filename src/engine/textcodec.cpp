/*
 * Converts between byte strings and QString, with one pair of functions for each kind of text:
 * cells, UTF-8 text, paths and raw bytes. The pairs are not interchangeable, since the same bytes
 * can give different characters in each.
 */
#include "engine/textcodec.h"

#include <QFile>

QString displayString(std::string_view bytes) {
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char b : bytes) {
        // Without this cast a byte from 0x80 up could be negative where char is signed.
        const auto c = static_cast<unsigned char>(b);
        text += QChar(static_cast<char16_t>(windows1252Character(c)));
    }
    return text;
}

std::string cellBytes(const QString& text) {
    return text.toUtf8().toStdString();
}

QString utf8String(std::string_view bytes) {
    // Invalid sequences become U+FFFD here, so such bytes do not survive the way back.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string utf8Bytes(const QString& text) {
    return text.toUtf8().toStdString();
}

QString pathString(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string pathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString passThroughString(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string passThroughBytes(const QString& text) {
    return text.toLatin1().toStdString();
}
