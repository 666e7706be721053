// The designer window that the designer's test programs drive: shown at the screen's corner in a
// program folder of its own, with every prompt scripted; what a test leaves behind is undone.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "designer/designer.h"
#include "forms/app.h"
#include "forms/globals.h"
#include "tests/temp_folder.h"

class DesignerFenster : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::App_Path_umlenken(dir.path());
    forms::set_responder(&script);
    script.on_unexpected = [](const std::string& p) { ADD_FAILURE() << "unexpected prompt: " << p; };
    d.Show();
    d.Move(0, 0);
  }
  void TearDown() override {
    if (d.Loaded()) d.Unload();
    forms::set_responder(nullptr);
    forms::App_Path_umlenken("");
  }

  test::TempFolder dir;
  forms::ScriptedResponder script;
  designer& d = forms::Instance<designer>();
};
