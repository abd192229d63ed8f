// The ".env" asset: any text.
#include "app/core/bootstrap_config.h"
#include "fuzz_input.h"

using namespace parlavox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QHash<QString, QString> entries = core::parseDotEnv(fuzz::FuzzInput(data, size).restAsText());
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.key().isEmpty()) __builtin_trap(); // an empty key is never an entry
    }
    (void)core::BootstrapConfig::fromEntries(entries);
    return 0;
}
