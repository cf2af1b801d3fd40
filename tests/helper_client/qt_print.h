/*
 * Lets gtest print QString and QByteArray values in failed expectations as quoted, readable text.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>

// Readable failure messages for Qt texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// The overload sits in Qt's own namespace because gtest finds PrintTo through argument-dependent
// lookup.
inline void PrintTo(const QByteArray& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
