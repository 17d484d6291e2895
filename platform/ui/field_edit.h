// The editing of one entry field: the text it shows, the cursor among its
// edit positions, the keys that change them, and the value the text stands
// for. No console here: the form entry (platform/ui/form.h) draws it.
//
// Contract:
//  - The field starts as the value shows through its picture (a date in the
//    date format in force), the cursor on the first edit position. Edit
//    positions are those of expr::EditMask; the cursor passes over the
//    picture's other characters (its literals) and nothing is typed into
//    them.
//  - type(): a character an edit position refuses is ignored. In overwrite
//    mode it replaces the character under the cursor; in insert mode the
//    characters from the cursor on move one edit position right (the last
//    one drops off). The cursor then moves to the next edit position; after
//    the last one it stands just after it ("typed out"), where further
//    characters are ignored until the cursor moves back.
//  - A number field: the first character typed, before any other key,
//    blanks every edit position when the field takes it (a digit, a sign, a
//    blank or the point), so typing replaces the number. "." (also ","
//    under "@E") puts the integer digits typed so far right-aligned before
//    the decimal point and the cursor on the first decimal; without a
//    decimal point it is ignored. While edited, a "," of the picture shows
//    as "," after a digit and as a blank before the first one.
//  - left()/right() move one edit position, without leaving the field;
//    home() goes to the first edit position, end() to the one after the
//    last non-blank character (the last when that is the last). del()
//    removes the character under the cursor and backspace() the one before
//    it (typed out: the last one); the characters after it move one edit
//    position left and a blank fills the last.
//  - value(): the text back as a value of the field's type. A number: the
//    digits, the sign and the decimal point of its edit positions, the
//    literals dropped ("@E" exchanging "," and "."), negative when a "-"
//    stands among them; no digits give 0. A date: the empty date when every
//    digit is blank, nothing (an impossible date) when the digits give no
//    day of the calendar. A text: the text shown (with "@R" only its edit
//    positions), followed by what the old value held beyond the field. A
//    logical: true for T or Y.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/expr/picture.h"

namespace pos::ui {

class FieldEdit {
 public:
  FieldEdit(const Value& value, std::string_view picture, std::string_view dateFormat, int epoch);

  // The text the field shows now.
  const std::string& text() const { return text_; }
  // The cursor's offset in the field (typed out: one after the last edit
  // position).
  size_t cursor() const;
  // False for a field that has no edit position (nothing to edit).
  bool editable() const { return !edits_.empty(); }
  // True once a key has changed the text.
  bool changed() const { return changed_; }

  void type(char c, bool insert);
  void left();
  void right();
  void home();
  void end();
  void backspace();
  void del();

  std::optional<Value> value() const;

 private:
  bool isNumber() const { return type_ == Type::Number; }
  // Removes the character at edit position number i.
  void removeAt(size_t i);
  // Writes the number's decimal point: the integer part right-aligned.
  void toPoint();
  // Shows a number's literals after its edit positions changed.
  void showNumberLiterals();
  Value numberValue() const;
  std::optional<Value> dateValue() const;

  Type type_;
  Value old_;
  expr::EditMask mask_;
  int epoch_;
  std::string text_;
  std::vector<size_t> edits_;  // the edit positions, in order
  size_t at_ = 0;              // index into edits_
  bool typedOut_ = false;
  bool touched_ = false;       // a key has been handled
  bool changed_ = false;
};

}  // namespace pos::ui
