#include "core/errors.h"

namespace ruvo {

QString errorText(const std::exception &e)
{
    if (auto *own = dynamic_cast<const RuvoError *>(&e))
        return own->text();
    return QString::fromLocal8Bit(e.what());
}

} // namespace ruvo
