// The answer is a JSON object: option id -> Base64 of the option letter,
// or blank id -> Base64 of the UTF-8 text typed.
function b64encode(text) { return btoa(unescape(encodeURIComponent(text))); }
function b64decode(text) { return decodeURIComponent(escape(atob(text))); }
function refresh() {
  var inputs = document.querySelectorAll('input');
  for (var i = 0; i < inputs.length; i++) {
    inputs[i].parentNode.className = inputs[i].checked ? 'option on' : 'option';
  }
}
function getValue() {
  var answer = {};
  var inputs = document.querySelectorAll('input');
  for (var i = 0; i < inputs.length; i++) {
    if (inputs[i].checked) answer[inputs[i].id] = b64encode(inputs[i].value);
  }
  var blanks = document.querySelectorAll('textarea');
  for (var j = 0; j < blanks.length; j++) {
    if (blanks[j].value !== '') answer[blanks[j].id] = b64encode(blanks[j].value);
  }
  return JSON.stringify(answer);
}
// Restores a text made by getValue(); "(null)" or anything unreadable
// leaves the page unanswered. The browser also calls onload(event) when the
// page has loaded: that is not an answer and is ignored.
function onload(text) {
  if (typeof text !== 'string') return;
  var answer = {};
  try { answer = JSON.parse(text) || {}; } catch (e) { answer = {}; }
  if (typeof answer !== 'object') answer = {};
  var inputs = document.querySelectorAll('input');
  for (var i = 0; i < inputs.length; i++) inputs[i].checked = answer.hasOwnProperty(inputs[i].id);
  var blanks = document.querySelectorAll('textarea');
  for (var j = 0; j < blanks.length; j++) {
    var value = '';
    try { if (answer[blanks[j].id]) value = b64decode(answer[blanks[j].id]); } catch (e) { value = ''; }
    blanks[j].value = value;
  }
  refresh();
}
document.addEventListener('change', refresh);
