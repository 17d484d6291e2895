/*
 * Keeps one entry field's text as a string the size of its edit mask and moves an index through
 * the list of editable offsets, so keys only ever write edit positions. The key methods change
 * text_, at_ and typedOut_, which marks the cursor one column past the last position. A number
 * field redraws its literals after each change through showNumberLiterals and places its point
 * through toPoint, and touched_ lets only a first key on an untouched number blank it. value()
 * turns text_ back into a Value of the field's type, a date through ctod with the stored epoch.
 */
#include "platform/ui/field_edit.h"

#include "platform/expr/expr.h"

namespace pos::ui {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

FieldEdit::FieldEdit(const Value& value, std::string_view picture, std::string_view dateFormat, int epoch)
    : type_(value.type()),
      old_(value),
      mask_(value, picture, dateFormat),
      epoch_(epoch),
      text_(expr::transform(value, picture, dateFormat)) {
  // The transformed value may be shorter or longer than the mask; padding with blanks or cutting
  // keeps every mask offset a valid index into text_.
  text_.resize(mask_.size(), ' ');
  for (size_t i = 0; i < mask_.size(); ++i)
    if (mask_.editable(i)) edits_.push_back(i);
}

size_t FieldEdit::cursor() const {
  if (edits_.empty()) return 0;
  // Typed out, at_ still holds the last index, so left() and backspace() resume from there while
  // the cursor shows one column further.
  return typedOut_ ? edits_.back() + 1 : edits_[at_];
}

void FieldEdit::type(char c, bool insert) {
  if (edits_.empty() || typedOut_) return;
  // Under an exchanging mask a comma is the decimal point, so both keys go to toPoint instead of
  // the mask.
  const bool point = isNumber() && (c == '.' || (c == ',' && mask_.exchanges()));
  if (isNumber() && !touched_) {
    // The first key typed replaces the number; one refused changes nothing.
    if (!point && mask_.accept(edits_[0], c) == 0) return;
    for (size_t i : edits_) text_[i] = ' ';
    // The sign is blanked too, even on literal offsets, so a negative number replaced by a digit
    // does not stay negative.
    for (auto& ch : text_)
      if (ch == '-') ch = ' ';
    at_ = 0;
    changed_ = true;
  }
  // Set only after the first-key check, so a refused first key leaves the number as it was for the
  // next key to replace.
  touched_ = true;
  if (point) {
    toPoint();
    return;
  }
  const char ch = mask_.accept(edits_[at_], c);
  if (ch == 0) return;
  // The shift runs from the end down to the cursor, so the last edit position's character is lost:
  // "abcd" with the cursor on a and x typed gives "xabc".
  if (insert)
    for (size_t i = edits_.size() - 1; i > at_; --i) text_[edits_[i]] = text_[edits_[i - 1]];
  text_[edits_[at_]] = ch;
  changed_ = true;
  // Past the last position at_ stays on it and typedOut_ is set; type() then ignores keys until
  // left(), home(), end() or backspace() clears it.
  if (at_ + 1 < edits_.size()) ++at_;
  else typedOut_ = true;
  if (isNumber()) showNumberLiterals();
}

void FieldEdit::left() {
  touched_ = true;
  if (typedOut_) typedOut_ = false;
  else if (at_ > 0) --at_;
}

void FieldEdit::right() {
  touched_ = true;
  // Right never sets typedOut_, so it stops on the last edit position.
  if (!typedOut_ && at_ + 1 < edits_.size()) ++at_;
}

void FieldEdit::home() {
  touched_ = true;
  typedOut_ = false;
  at_ = 0;
}

void FieldEdit::end() {
  touched_ = true;
  typedOut_ = false;
  at_ = 0;
  // Scans backward for the last non-blank: "ab  " finds j = 1 and puts at_ on 2, and an all-blank
  // field leaves at_ on 0.
  for (size_t j = edits_.size(); j-- > 0;) {
    if (text_[edits_[j]] != ' ') {
      at_ = j + 1 < edits_.size() ? j + 1 : j;
      break;
    }
  }
}

void FieldEdit::backspace() {
  touched_ = true;
  if (edits_.empty()) return;
  // Typed out, the character removed is the last one, at the index at_ already holds.
  if (typedOut_) {
    typedOut_ = false;
  } else {
    if (at_ == 0) return;
    --at_;
  }
  removeAt(at_);
}

void FieldEdit::del() {
  touched_ = true;
  if (edits_.empty() || typedOut_) return;
  removeAt(at_);
}

void FieldEdit::removeAt(size_t i) {
  for (; i + 1 < edits_.size(); ++i) text_[edits_[i]] = text_[edits_[i + 1]];
  text_[edits_.back()] = ' ';
  changed_ = true;
  // Shifted digits can cross a thousands comma, so the literals are drawn again.
  if (isNumber()) showNumberLiterals();
}

void FieldEdit::toPoint() {
  const size_t point = mask_.point();
  if (point == std::string::npos) return;
  std::string digits;
  bool negative = false;
  size_t intCount = 0;  // edit positions before the point
  // Any '-' before the point, literal or not, marks the number negative; only editable offsets
  // count toward intCount and give digits.
  for (size_t i = 0; i < point; ++i) {
    if (text_[i] == '-') negative = true;
    if (!mask_.editable(i)) continue;
    ++intCount;
    if (isDigit(text_[i])) digits += text_[i];
  }
  if (negative && digits.size() < intCount) digits.insert(digits.begin(), '-');
  if (digits.size() > intCount) digits.erase(0, digits.size() - intCount);
  // With "999.99" and 3 typed, digits "3" and intCount 3 give "  3", so the 3 lands just before
  // the point.
  const std::string filled = std::string(intCount - digits.size(), ' ') + digits;
  for (size_t i = 0; i < intCount; ++i) text_[edits_[i]] = filled[i];
  // Literal signs are blanked, so the number stays negative only through a '-' written among the
  // edit positions above.
  for (size_t i = 0; i < point; ++i)
    if (!mask_.editable(i) && text_[i] == '-') text_[i] = ' ';
  changed_ = true;
  // intCount is the first decimal's index; a picture with no decimal positions leaves the field
  // typed out on its last position.
  at_ = intCount;
  typedOut_ = at_ >= edits_.size();
  if (typedOut_) at_ = edits_.size() - 1;
  showNumberLiterals();
}

void FieldEdit::showNumberLiterals() {
  bool digitBefore = false;
  for (size_t i = 0; i < text_.size(); ++i) {
    char& c = text_[i];
    if (mask_.editable(i)) {
      digitBefore = digitBefore || isDigit(c);
      continue;
    }
    const char t = mask_.templateChar(i);
    if (t != ',') c = t;
    else if (digitBefore) c = ',';
    else if (c != '-') c = i > 0 && text_[i - 1] == '*' ? '*' : ' ';  // a sign stays
    if (mask_.exchanges()) {
      if (c == ',') c = '.';
      else if (c == '.') c = ',';
    }
  }
}

std::optional<Value> FieldEdit::value() const {
  switch (type_) {
    case Type::Number: return numberValue();
    case Type::Date: return dateValue();
    // Only the first character decides; anything but T or Y reads as false.
    case Type::Logical: return Value(text_[0] == 'T' || text_[0] == 'Y');
    case Type::Text: {
      std::string s;
      if (mask_.literalsInValue()) {
        s = text_;
      } else {
        for (size_t i : edits_) s += text_[i];
      }
      // Characters the field is too short to show are kept from the old value, so a 10-character
      // text edited through 4 positions keeps its last 6.
      if (old_.text().size() > s.size()) s += old_.text().substr(s.size());
      return Value(std::move(s));
    }
    default: return old_;
  }
}

Value FieldEdit::numberValue() const {
  std::string s;
  bool negative = false;
  int decimals = 0;
  const size_t point = mask_.point();
  for (size_t i = 0; i < text_.size(); ++i) {
    const char c = text_[i];
    if (c == '-') negative = true;
    // The point is appended on reaching its offset, before the skip of literals, since the point
    // itself is one.
    if (i == point) s += '.';
    if (!mask_.editable(i)) continue;
    if (point != std::string::npos && i > point) ++decimals;
    if (isDigit(c)) s += c;
  }
  const double n = expr::val(s).value;
  // The n != 0 test turns a '-' with no digits into 0, not negative zero; decimals counts edit
  // positions after the point, 2 for "999.99".
  return Value(negative && n != 0 ? -n : n, decimals);
}

std::optional<Value> FieldEdit::dateValue() const {
  // Blanks among a part's digits are dropped ("1 " is day 1); a part
  // with no digit leaves fewer than three parts, which is no date.
  std::string format, digits;
  for (size_t i = 0; i < text_.size(); ++i) {
    format += mask_.templateChar(i);
    if (!mask_.editable(i) || text_[i] != ' ') digits += text_[i];
  }
  bool blank = true;
  for (size_t i : edits_)
    if (text_[i] != ' ') blank = false;
  // An all-blank field is the empty date, not a refusal.
  if (blank) return Value(Date{});
  const Date d = ctod(digits, format, epoch_);
  // Digits that give no calendar day come back as nullopt, which the form treats as a value it
  // cannot write.
  if (d.empty()) return std::nullopt;
  return Value(d);
}

}  // namespace pos::ui
