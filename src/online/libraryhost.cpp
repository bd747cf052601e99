/*
 * Supplies what a host inherits when it overrides nothing: the shared "none" presenter and bank
 * ids read afresh on each call.
 */
#include "online/libraryhost.h"

#include "kv/core.h"
#include "kv/instrumentbank.h"
#include "widgets/messagepresenter.h"

LibraryHost::~LibraryHost() = default;

MessagePresenter& LibraryHost::messages() const
{
    return MessagePresenter::none();
}

QStringList LibraryHost::installedBankIds() const
{
    QStringList ids;
    for (const kv::InstrumentBank& bank : kv::Core::instance().banks())
        ids << QString::fromStdString(bank.id());
    return ids;
}
