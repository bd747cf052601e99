#include "online/libraryhost.h"

LibraryHost::~LibraryHost() = default;
