// Reaches a dialog beside it through the include path, as a quoted include could not.
#include <FrmSet.h>
