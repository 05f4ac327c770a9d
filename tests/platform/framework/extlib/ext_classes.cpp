/*
 * Serialises the gadget size and exposes an address inside the library to find its module.
 */
#include "ext_classes.h"

IMPLEMENT_SERIAL(CExtGadget, CObject, 1)
IMPLEMENT_SERIAL(CExtWidget, CExtGadget, 1)

void CExtGadget::Serialize(CArchive& ar) {
  if (ar.IsStoring())
    ar << m_nSize;
  else
    ar >> m_nSize;
}

const void* ext_library_address() {
  return &CExtGadget::classCExtGadget;
}
