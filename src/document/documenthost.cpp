#include "document/documenthost.h"

DocumentHost::~DocumentHost() = default;
