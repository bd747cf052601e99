#include "online/libraryhost.h"

#include "kv/core.h"
#include "kv/instrumentbank.h"

LibraryHost::~LibraryHost() = default;

QStringList LibraryHost::installedBankIds() const
{
    QStringList ids;
    for (const kv::InstrumentBank& bank : kv::Core::instance().banks())
        ids << QString::fromStdString(bank.id());
    return ids;
}
