#pragma once

#include <QtGlobal>

// 16-bit words of a received payload.
inline quint16 zirLe16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}

inline quint16 zirBe16(const uchar *p)
{
    return quint16((p[0] << 8) | p[1]);
}
