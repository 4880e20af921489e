/*
 * Builds the program's icon from bundled PNG resources at three sizes.
 */
#include "ui/program_icon.h"

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {48, 32, 16}) {
    icon.addFile(QStringLiteral(":/icons/velmora_%1.png").arg(size), QSize(size, size));
  }
  return icon;
}
