// The fixture of the object model's tests: a root with a form object under it and a
// document that the form names, over the stand-in classes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "form/core/form_document.h"
#include "form/core/tests/stand_in_classes.h"

namespace formtest {

// A root with a form object under it and a document that the form names.
struct FormFixture : ::testing::Test {
  FormDocument document{};
  FormObject* root = nullptr;
  FormObject* form = nullptr;

  void SetUp() override {
    RegisterStandInClasses();
    document.flagsA = FORMA_DESIGN;
    Log().clear();
    Logging() = false;
    Answer() = nullptr;
    root = FomCreateObject("BaseForm", nullptr, FALSE);
    form = FomCreateObject("Form", root, FALSE);
    FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&document), 0);
  }
  void TearDown() override {
    Logging() = false;
    Answer() = nullptr;
    if (root) FomDestroyObject(root);
  }

  FormObject* Add(LPCSTR cls, FormObject* parent, LPCSTR name = nullptr) {
    FormObject* o = FomCreateObject(cls, parent, FALSE);
    if (o && name) FomSendMessage(o, FOMM_SETNAME, reinterpret_cast<LPARAM>(name), 0);
    return o;
  }
  static std::vector<UINT> Messages(FormObject* only = nullptr) {
    std::vector<UINT> out;
    for (const Sent& s : Log())
      if (!only || s.object == only) out.push_back(s.message);
    return out;
  }
  static std::string Name(FormObject* o) {
    char name[FOM_NAMESIZE] = "";
    FomGetProp(o, FOMP_NAME, name, sizeof name);
    return name;
  }
};

}  // namespace formtest
