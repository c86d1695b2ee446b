#include "system_printers.h"

#include <cups/cups.h>

namespace {
std::optional<QString> option(const cups_dest_t& dest, const char* name)
{
    const char* value = cupsGetOption(name, dest.num_options, dest.options);
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}
} // namespace

QList<POSPrinter> systemPrinters()
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QList<POSPrinter> printers;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        const QString name = QString::fromUtf8(dest.name);
        const QString url = option(dest, "device-uri").value_or(option(dest, "printer-uri-supported").value_or(name));
        printers.append(POSPrinter{url, option(dest, "printer-make-and-model"), name});
    }
    cupsFreeDests(count, dests);
    return printers;
}
