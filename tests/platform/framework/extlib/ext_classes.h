// Classes of a test extension library: serialisable, so they register
// themselves with the module state current while the library loads.
#pragma once

#include <afx.h>

class CExtGadget : public CObject {
  DECLARE_SERIAL(CExtGadget)
 public:
  int m_nSize = 12;
  void Serialize(CArchive& ar) override;
};

class CExtWidget : public CExtGadget {
  DECLARE_SERIAL(CExtWidget)
};

// An address inside the library, to find its module handle.
const void* ext_library_address();
