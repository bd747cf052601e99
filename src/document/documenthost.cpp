/*
 * Gives the host interface its out-of-line destructor and a silent default message presenter.
 */
#include "document/documenthost.h"

#include "widgets/messagepresenter.h"

DocumentHost::~DocumentHost() = default;

MessagePresenter& DocumentHost::messages() const
{
    return MessagePresenter::none();
}
