// Fuzz target: reads these bytes as a bill of WeChat Pay or Alipay, CSV or xlsx. Whatever
// they hold, the reader gives a bill or a refusal, in bounded time and memory.

#include "Bill.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<Bill::Bill> bill = Bill::read(bytes);
    if (bill) {
        // Every row's values are what the reader promises.
        for (const Bill::Row& r : bill->rows)
            if (r.cents < -1 || r.orderNo.isEmpty())
                __builtin_trap();
    } else if (bill.error().isEmpty()) {
        __builtin_trap(); // a refusal always says why
    }
    return 0;
}
