/*
 * Keeps entry fields as {row, col, name, picture} arrays in the GETLIST variable and reads them
 * with a modal widget. addField appends to that list and draws the value at once. readFields
 * copies the list into Field records, lets Read find the first editable one and only then runs the
 * modal loop. Read holds one FieldEdit at a time, built afresh from the name's value on each
 * enter(). leave() writes it back only when it changed, and key() returns true only through end().
 */
#include "platform/ui/form.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/console/keys.h"
#include "platform/expr/picture.h"
#include "platform/ui/field_edit.h"
#include "platform/ui/modal.h"

namespace pos::ui {

namespace {

constexpr std::string_view kList = "GETLIST";

struct Field {
  int row = 0;
  int col = 0;
  std::string name;
  std::string picture;
  std::string shown;  // the text shown while not edited
};

std::string shownText(Runtime& rt, const Value& v, const std::string& picture) {
  return expr::transform(v, picture, rt.settings.dateFormat);
}

// The fields of the entry list; elements that are no field are left out.
std::vector<Field> listedFields(Runtime& rt) {
  std::vector<Field> out;
  const Value list = rt.var(kList);
  if (!list.isArray()) return out;
  for (const Value& e : *list.arr()) {
    // Elements that are not at least {number, number, text, text} are skipped without a report;
    // anything past the fourth element is ignored.
    if (!e.isArray() || e.arr()->size() < 4) continue;
    const Items& f = *e.arr();
    if (!f[0].isNumber() || !f[1].isNumber() || !f[2].isText() || !f[3].isText()) continue;
    // The list is copied here, so a field added while the read runs waits for the next read.
    out.push_back(Field{static_cast<int>(f[0].n()), static_cast<int>(f[1].n()), f[2].text(), f[3].text(), {}});
  }
  return out;
}

class Read : public Widget {
 public:
  Read(Runtime& rt, std::vector<Field> fields) : rt_(rt), fields_(std::move(fields)) {
    for (auto& f : fields_) f.shown = shownText(rt_, rt_.read(f.name), f.picture);
  }

  // Enters the first field that can be edited; false when there is none.
  bool start() { return enter(0, +1); }

  void draw(Runtime& rt) override {
    const Colour& c = rt.con.colour();
    for (size_t i = 0; i < fields_.size(); ++i) {
      const Field& f = fields_[i];
      // Only the current field draws its edit text; once ended, every field draws its shown text,
      // which Esc leaves at the old value.
      if (!ended_ && i == current_) rt.con.sayAttr(f.row, f.col, edit_->text(), c.enhanced());
      else rt.con.sayAttr(f.row, f.col, f.shown, c.standard());
    }
    if (!ended_) {
      const Field& f = fields_[current_];
      // cursor() is an offset inside the field, so it is added to the field's column.
      rt.con.setPos(f.row, f.col + static_cast<int>(edit_->cursor()));
    }
  }

  bool key(Runtime&, int k) override {
    FieldEdit& e = *edit_;
    switch (k) {
      case keys::Enter:
        // A refused value keeps the same FieldEdit, so its text and cursor stay as they were.
        if (!leave()) return false;
        if (!enter(current_ + 1, +1)) return end();
        return false;
      case keys::Down:
        // With no editable field after it, the current field is entered again from the name's
        // value, putting the cursor back on its first edit position.
        if (leave() && !enter(current_ + 1, +1)) enter(current_, +1);
        return false;
      case keys::Up:
        // enter() steps back by adding size_t(-1), which wraps below 0 to a value past every index
        // and ends the scan; finding nothing, the current field is entered again.
        if (leave() && (current_ == 0 || !enter(current_ - 1, -1))) enter(current_, +1);
        return false;
      case keys::PgUp:
      case keys::PgDn:
      case keys::CtrlW:
        // leave() comes first, so a refused value stops these keys from ending the read.
        return leave() && end();
      // Esc skips leave(), so the field's edits are dropped and its shown text is unchanged.
      case keys::Esc: return end();
      // insert_ belongs to Read, so the mode carries across the fields of one read and starts as
      // overwrite in each new read.
      case keys::Ins: insert_ = !insert_; return false;
      case keys::Left: e.left(); return false;
      case keys::Right: e.right(); return false;
      case keys::Home: e.home(); return false;
      case keys::End: e.end(); return false;
      case keys::Backspace: e.backspace(); return false;
      case keys::Del: e.del(); return false;
      default:
        // Only codes 32 to 255 are typed into the field; other keys not handled above change
        // nothing.
        if (k >= 32 && k <= 255) e.type(static_cast<char>(k), insert_);
        return false;
    }
  }

  std::string readVariable() const override { return ended_ ? std::string() : upper(fields_[current_].name); }

 private:
  // Edits field i, or the first editable one from it in direction `step`.
  bool enter(size_t i, int step) {
    for (; i < fields_.size(); i += static_cast<size_t>(step)) {
      const Field& f = fields_[i];
      // Each entry reads the name again, so a field entered twice starts from the value last
      // written.
      FieldEdit e(rt_.read(f.name), f.picture, rt_.settings.dateFormat, rt_.settings.epoch);
      if (!e.editable()) continue;
      current_ = i;
      // edit_ is set only here and key() dereferences it, so the modal loop must not run unless
      // start() returned true.
      edit_.emplace(std::move(e));
      return true;
    }
    return false;
  }

  // Writes the field being edited when it was changed; false (with a
  // tone) when its text is no value.
  bool leave() {
    // An unchanged field is not written, so passing through it leaves the variable or table field
    // alone.
    if (!edit_->changed()) return true;
    const std::optional<Value> v = edit_->value();
    if (!v) {
      rt_.con.tone(kRefuseHz, kRefuseTicks);
      return false;
    }
    Field& f = fields_[current_];
    rt_.assign(f.name, *v);
    f.shown = shownText(rt_, *v, f.picture);
    return true;
  }

  bool end() {
    ended_ = true;
    return true;
  }

  Runtime& rt_;
  std::vector<Field> fields_;
  size_t current_ = 0;
  std::optional<FieldEdit> edit_;
  bool insert_ = false;
  bool ended_ = false;
};

}  // namespace

void addField(Runtime& rt, int row, int col, std::string_view name, std::string_view picture) {
  Value list;
  // A list that exists but is not an array goes to the error handler; any choice but Default reads
  // GETLIST again, so the loop stops only on an array, a missing list or Default.
  for (;;) {
    list = rt.var(kList);
    if (list.isArray()) break;
    if (!rt.vars.exists(kList)) return;  // missing, and the handler went on
    if (rt.errors().raise(argumentError(std::string(kList))) == ErrorChoice::Default) return;
  }
  const std::string pic(picture);
  // The value is shown plainly at once; the field colours apply only while readFields runs.
  rt.con.say(row, col, shownText(rt, rt.read(name), pic));
  // The push goes into the array GETLIST holds, so the field is there for later reads.
  list.arr()->push_back(Value::array({Value(row), Value(col), Value(std::string(name)), Value(pic)}));
}

void readFields(Runtime& rt) {
  Read r(rt, listedFields(rt));
  // With no editable field the modal loop never runs, so no key is read.
  if (!r.start()) return;
  runModal(rt, r);
}

// A new empty array replaces the list; the variable stays, so later addField calls still find it.
void clearFields(Runtime& rt) { rt.vars.assign(kList, Value::array()); }

}  // namespace pos::ui
