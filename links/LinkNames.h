#pragma once

#include <QString>

// The names the session gives the link a gimbal is heard on (the model's
// `link`), and the links compare with when the session tells them.
namespace LinkNames {
inline QString serial()
{
    return QStringLiteral("serial");
}
inline QString wifi()
{
    return QStringLiteral("wifi");
}
} // namespace LinkNames
