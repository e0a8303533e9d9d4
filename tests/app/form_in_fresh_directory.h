// Tests of the whole form run it shown, in a fresh working directory of their
// own where its commands write and read "z.txt", with '.' for the decimal
// separator.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "app/form1.h"
#include "core/number_text.h"

class FormInFreshDirectory : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    SetDecimalSeparator('.');
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }
  void TearDown() override { QDir::setCurrent(previous_); }

  QTemporaryDir dir_;
  QString previous_;
  TForm1 form_;
};
