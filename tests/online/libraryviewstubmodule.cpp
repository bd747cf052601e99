// Stand-ins for the library view's module that load but make no view: built once without the
// entry point and once (STUB_WITH_ENTRY) with an entry point that returns nothing.
#include <QtGlobal>

class LibraryHost;
class LibraryPane;
class QWidget;

#ifdef STUB_WITH_ENTRY
extern "C" Q_DECL_EXPORT LibraryPane* plenoraMakeLibraryView(LibraryHost*, QWidget*)
{
    return nullptr;
}
#else
extern "C" Q_DECL_EXPORT int plenoraLibraryViewVersion()
{
    return 0;
}
#endif
