#pragma once

// Failed comparisons of byte strings print both texts.

#include <QtTest>
#include <string>

namespace QTest {
template <>
inline char* toString(const std::string& text) {
    return toString(QByteArray::fromStdString(text));
}
}  // namespace QTest
