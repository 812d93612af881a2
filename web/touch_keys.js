// On-screen keys for a device without a keyboard of its own (a coarse pointer or a narrow
// screen; the page loads this script only there): the keys the editor needs that a soft
// keyboard lacks. Each sends exactly what
// the terminal sends for the key itself, so the program cannot tell them apart; letters,
// digits and Backspace come from the system keyboard, which "Tastatur" opens.
'use strict';

(function () {
  const term = window.tuergong.terminal;
  const csi = '\x1b[';
  // [label, what the terminal sends for the key, the same in application cursor mode]
  const keys = [
    ['ESC', '\x1b'], ['F1', '\x1bOP'], ['F2', '\x1bOQ'], ['F3', '\x1bOR'], ['F4', '\x1bOS'],
    ['F5', csi + '15~'], ['↑', csi + 'A', '\x1bOA'], ['↓', csi + 'B', '\x1bOB'],
    ['←', csi + 'D', '\x1bOD'], ['→', csi + 'C', '\x1bOC'], ['RETURN', '\r'],
    ['Einfg', csi + '2~'], ['Entf', csi + '3~'], ['Bild↑', csi + '5~'], ['Bild↓', csi + '6~'],
    ['Leertaste', ' '],
  ];
  const row = document.getElementById('keys');
  const style = document.createElement('style');
  style.textContent = `
    #keys { display: flex; flex-wrap: wrap; gap: 4px; padding: 4px; background: #0000aa; }
    #keys[hidden] { display: none; }
    #keys button { flex: 1 0 auto; min-width: 2.6em; min-height: 2.4em; font: 15px sans-serif;
                   background: #00aaaa; color: #000; border: 0; touch-action: manipulation; }`;
  document.head.appendChild(style);

  for (const [label, normal, application] of keys) {
    const b = row.appendChild(document.createElement('button'));
    b.type = 'button';
    b.textContent = label;
    b.dataset.key = label;
    b.addEventListener('click', () => {
      term.input(application && term.modes.applicationCursorKeysMode ? application : normal, true);
    });
  }
  // The system keyboard: the terminal's input gets the focus anew, which opens it also
  // when it was put away while the input kept the focus.
  const typing = row.appendChild(document.createElement('button'));
  typing.type = 'button';
  typing.textContent = 'Tastatur';
  typing.dataset.key = 'Tastatur';
  typing.addEventListener('click', () => {
    term.textarea.blur();
    term.focus();
  });

  const wanted = window.tuergong.noKeyboard;
  const show = () => { row.hidden = !wanted.matches; };
  wanted.addEventListener('change', show);
  show();
})();
