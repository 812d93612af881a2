// Files dragged onto the page are uploaded as "Hochladen" uploads them: into the program's
// current directory, converted to .lid; what the converter says shows below the toolbar.
'use strict';

(function () {
  const tuergong = window.tuergong;
  const carriesFiles = (e) => e.dataTransfer && [...e.dataTransfer.types].includes('Files');
  let depth = 0;  // dragenter and dragleave come for every element the drag crosses
  document.addEventListener('dragenter', (e) => {
    if (!carriesFiles(e)) return;
    depth++;
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', (e) => {
    if (!carriesFiles(e)) return;
    if (--depth <= 0) {
      depth = 0;
      document.body.classList.remove('dropping');
    }
  });
  document.addEventListener('dragover', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    depth = 0;
    document.body.classList.remove('dropping');
    tuergong.addUploads([...e.dataTransfer.files]).then(() => tuergong.terminal.focus());
  });
})();
