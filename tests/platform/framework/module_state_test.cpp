// Module states: the thread's current state, its scope switch and the
// failures of extension-module initialisation.
#include <afx.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

class ModuleStateTest : public ::testing::Test {
 protected:
  // Built again for each test, so handles set on it cannot carry over into the next test.
  AFX_MODULE_STATE other_{TRUE};
};

TEST_F(ModuleStateTest, DefaultIsTheApplicationState) {
  EXPECT_EQ(AfxGetAppModuleState(), AfxGetModuleState());
  EXPECT_FALSE(AfxGetAppModuleState()->m_bDLL);
}

TEST_F(ModuleStateTest, ManageStateSwitchesForTheScopeAndRestores) {
  other_.m_hCurrentResourceHandle = reinterpret_cast<HINSTANCE>(0x5000);
  HINSTANCE appResources = AfxGetResourceHandle();
  {
    // Makes other_ current until the end of the scope; the resource handle is then read from
    // other_.
    AFX_MANAGE_STATE(&other_);
    EXPECT_EQ(&other_, AfxGetModuleState());
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(0x5000), AfxGetResourceHandle());
    {
      // The nested switch is undone at the end of its own scope, which restores other_ and not the
      // application state.
      AFX_MANAGE_STATE(AfxGetAppModuleState());
      EXPECT_EQ(AfxGetAppModuleState(), AfxGetModuleState());
      EXPECT_EQ(appResources, AfxGetResourceHandle());
    }
    EXPECT_EQ(&other_, AfxGetModuleState());
  }
  EXPECT_EQ(AfxGetAppModuleState(), AfxGetModuleState());
}

TEST_F(ModuleStateTest, ManageStateRestoresWhenAnExceptionLeavesTheScope) {
  try {
    // Stack unwinding undoes the switch when the exception leaves the try block.
    AFX_MANAGE_STATE(&other_);
    AfxThrowUserException();
  } catch (CException* e) {
    e->Delete();
  }
  EXPECT_EQ(AfxGetAppModuleState(), AfxGetModuleState());
}

TEST_F(ModuleStateTest, EachThreadHasItsOwnCurrentState) {
  AFX_MANAGE_STATE(&other_);
  AFX_MODULE_STATE* seen = nullptr;
  // A new thread starts with the application state, not with the state its creating thread
  // switched to.
  std::thread worker([&] { seen = AfxGetModuleState(); });
  worker.join();
  EXPECT_EQ(AfxGetAppModuleState(), seen);
  EXPECT_EQ(&other_, AfxGetModuleState());
}

TEST_F(ModuleStateTest, SetResourceHandleChangesTheCurrentStateOnly) {
  HINSTANCE saved = AfxGetResourceHandle();
  {
    AFX_MANAGE_STATE(&other_);
    AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(0x7000));
    // The handle is written into the current state only, which is other_; the application's handle
    // is unchanged after the scope ends.
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(0x7000), other_.m_hCurrentResourceHandle);
  }
  EXPECT_EQ(saved, AfxGetResourceHandle());
}

TEST_F(ModuleStateTest, ExtensionInitialisationFailsForBadModules) {
  AFX_EXTENSION_MODULE record = {};
  EXPECT_FALSE(AfxInitExtensionModule(record, nullptr));
  int notAModule = 0;
  // An address that is not a module image is rejected, and the record stays uninitialised.
  EXPECT_FALSE(AfxInitExtensionModule(record, reinterpret_cast<HMODULE>(&notAModule)));
  EXPECT_FALSE(record.bInitialized);
}

}  // namespace
