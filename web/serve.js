// A small static file server for the built page, on 127.0.0.1 only:
//   node web/serve.js [SITE_DIR] [PORT]
// The browser test starts it the same way, on a free port.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
};

// Serves files below root; anything outside it, or missing, is a 404.
function serve(root, port = 0) {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const file = path.resolve(base, '.' + decodeURIComponent(url.pathname).replace(/\/$/, '/index.html'));
    if (!file.startsWith(base + path.sep)) return notFound(response);
    fs.readFile(file, (error, body) => {
      if (error) return notFound(response);
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(body);
    });
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

function notFound(response) {
  response.writeHead(404, { 'Content-Type': 'text/plain' });
  response.end('not found\n');
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2] || path.join(__dirname, '..', 'build-web', 'site');
  serve(root, Number(process.argv[3] || 8000)).then((server) => {
    console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/`);
  });
}
